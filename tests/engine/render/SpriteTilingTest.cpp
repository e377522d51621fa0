// Sprites that repeat their texture, shade towards a bottom tint and skip blending when opaque,
// and the frame builder's economies for masked layers: checked on the draw commands it builds
// and on the pixels of an offscreen frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "OffscreenGl.h"
#include "engine/core/Engine.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

// Pixel of a world point with the test camera (10 units over 960 pixels, 96 px a unit).
Color32 PixelAt(const FrameImage& img, Vec2 world) {
    int x = static_cast<int>(270 + world.x * 96), y = static_cast<int>(480 + world.y * 96);
    return img.At(x, y);
}

std::shared_ptr<Texture2D> Solid(int w, int h, Color32 c) {
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel32(x, y, c);
    t->Apply();
    return t;
}

SpriteRenderer* AddSprite(Scene& s, Vec2 size, Vec3 at = Vec3(0.0f)) {
    auto* o = s.CreateObject("Sprite");
    o->transform().SetPosition(at);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->SetSize(size);
    return r;
}

SpriteMask* AddMask(Scene& s, Vec2 at, float size) {
    auto* o = s.CreateObject("Cell");
    o->transform().SetPosition({at.x, at.y, 0});
    auto* m = o->AddComponent<SpriteMask>();
    m->SetSize({size, size});
    return m;
}

// The commands and quads of the scene's frame.
FrameData Build(support::Harness& h) {
    FrameBuilder b;
    FrameData f;
    b.Build(h.scene(), nullptr, Vec2(0.0f), f);
    return f;
}

}  // namespace

TEST(SpriteTiling, TilingOffsetAndBottomTintSetTheQuadsCorners) {
    support::Harness h;
    support::AddOrthoCamera(h.scene());
    auto* s = AddSprite(h.scene(), {4, 2});
    s->SetSprite(Solid(2, 2, {255, 255, 255, 255}));
    s->SetColor({1.0f, 0.8f, 0.6f, 1});
    s->SetTiling({3, 0.5f});
    s->SetTileOffset({0.25f, 1});
    s->SetBottomTint({0.5f, 0.5f, 0.5f, 1});
    FrameData f = Build(h);
    ASSERT_EQ(f.quads.size(), 4u);
    // Corners counter-clockwise from the bottom-left.
    const Vec2 uv[4] = {{0.25f, 1}, {3.25f, 1}, {3.25f, 1.5f}, {0.25f, 1.5f}};
    const uint32_t top = PackColor({1.0f, 0.8f, 0.6f, 1}), bottom = PackColor({0.5f, 0.4f, 0.3f, 1});
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(f.quads[i].uv.x, uv[i].x, 1e-5f) << i;
        EXPECT_NEAR(f.quads[i].uv.y, uv[i].y, 1e-5f) << i;
        EXPECT_EQ(f.quads[i].color, i < 2 ? bottom : top) << i;
    }
}

TEST(SpriteTiling, OnlyOpaqueSpritesDrawWithoutBlending) {
    auto clear = Solid(2, 2, {255, 255, 255, 255});
    auto seeThrough = Solid(2, 2, {255, 255, 255, 255});
    seeThrough->SetPixel32(1, 1, {255, 255, 255, 128});
    seeThrough->Apply();
    struct Case {
        const char* what;
        std::shared_ptr<Texture2D> texture;
        float alpha, bottomAlpha, roundness;
        bool blends;
    };
    const Case cases[] = {
        {"white, square", nullptr, 1, 1, 0, false},
        {"opaque texture", clear, 1, 1, 0, false},
        {"a see-through texel", seeThrough, 1, 1, 0, true},
        {"see-through colour", clear, 0.9f, 1, 0, true},
        {"see-through at the bottom", clear, 1, 0.5f, 0, true},
        {"rounded corners", nullptr, 1, 1, 0.3f, true},
    };
    for (const Case& c : cases) {
        support::Harness h;
        support::AddOrthoCamera(h.scene());
        auto* s = AddSprite(h.scene(), {2, 2});
        s->SetSprite(c.texture);
        s->SetColor({1, 1, 1, c.alpha});
        s->SetBottomTint({1, 1, 1, c.bottomAlpha});
        s->SetRoundness(c.roundness);
        FrameData f = Build(h);
        ASSERT_EQ(f.commands.size(), 1u) << c.what;
        EXPECT_EQ(f.commands[0].blendQuads, c.blends) << c.what;
    }

    // An opaque sprite next to see-through ones of the same texture joins their draw call, which
    // then blends: opacity never splits a batch.
    support::Harness h;
    support::AddOrthoCamera(h.scene());
    AddSprite(h.scene(), {1, 1}, {-1, 0, 0})->SetColor({1, 1, 1, 0.5f});
    AddSprite(h.scene(), {1, 1}, {0, 0, 0});
    AddSprite(h.scene(), {1, 1}, {1, 0, 0})->SetColor({1, 1, 1, 0.5f});
    FrameData f = Build(h);
    ASSERT_EQ(f.commands.size(), 1u);
    EXPECT_TRUE(f.commands[0].blendQuads);
}

TEST(SpriteTiling, MaskedLayersCoverOnlyTheMasksAndMasksOutOfViewCostNothing) {
    support::Harness h;
    support::AddOrthoCamera(h.scene());
    auto* tunnel = AddSprite(h.scene(), {20, 20});
    tunnel->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    AddMask(h.scene(), {0, 0}, 1.0f);
    AddMask(h.scene(), {0, 40}, 1.0f);  // far above the view
    AddMask(h.scene(), {1, -2}, 1.0f)->SetSprite(Solid(2, 2, {255, 255, 255, 255}));
    FrameData f = Build(h);
    EXPECT_EQ(f.maskCount, 3);
    int cutouts = 0, writes = 0;
    float area = 0;
    for (const DrawCommand& c : f.commands) {
        if (c.stencil == StencilMode::Write) {
            writes += static_cast<int>(c.quadCount);
            cutouts += c.cutout ? static_cast<int>(c.quadCount) : 0;
        }
        if (c.stencil != StencilMode::Inside) continue;
        for (uint32_t q = c.firstQuad; q < c.firstQuad + c.quadCount; ++q) {
            const QuadVertex* v = &f.quads[q * 4];
            area += std::abs((v[1].position.x - v[0].position.x) * (v[3].position.y - v[0].position.y));
        }
    }
    // The round mask is geometry (no discarding shader), the textured one is cut by alpha, and
    // the mask above the view is left out.
    EXPECT_EQ(cutouts, 1);
    EXPECT_GT(writes, 2);
    for (const QuadVertex& v : f.quads) EXPECT_LT(v.position.y, 20.0f);
    // Two unit masks in view: a few square units around them, not the 400 of the sprite.
    EXPECT_GT(area, 2.0f);
    EXPECT_LT(area, 8.0f);
}

TEST(SpriteTilingRender, ARepeatingTextureTilesAndTheBottomTintDarkensDownwards) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene());
    // Two texels, red and green, repeated twice across a sprite 4 units wide.
    auto tex = std::make_shared<Texture2D>(2, 1);
    tex->SetPixel32(0, 0, {255, 0, 0, 255});
    tex->SetPixel32(1, 0, {0, 255, 0, 255});
    tex->SetFilterMode(FilterMode::Point);
    tex->SetWrapMode(WrapMode::Repeat);
    tex->Apply();
    auto* s = AddSprite(h.scene(), {4, 4});
    s->SetSprite(tex);
    s->SetTiling({2, 1});
    s->SetBottomTint({0.5f, 0.5f, 0.5f, 1});
    h.Step();
    FrameImage img = gl.device().ReadPixels();
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    const float xs[4] = {-1.5f, -0.5f, 0.5f, 1.5f};
    for (int i = 0; i < 4; ++i) {
        Color32 top = PixelAt(img, {xs[i], 1.9f}), bottom = PixelAt(img, {xs[i], -1.9f});
        EXPECT_TRUE(support::Near(top, i % 2 ? green : red, 8)) << i;
        Color32 half = i % 2 ? Color32{0, 130, 0, 255} : Color32{130, 0, 0, 255};
        EXPECT_TRUE(support::Near(bottom, half, 8)) << i;
    }
}

TEST(SpriteTilingRender, ATunnelOfOverlappingMasksShowsWithoutSeams) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene());
    const Color kTunnel{0.1f, 0.2f, 0.8f, 1}, kGround{0.6f, 0.4f, 0.2f, 1}, kRim{0.9f, 0.8f, 0.1f, 1};
    auto* tunnel = AddSprite(h.scene(), {20, 20});
    tunnel->SetColor(kTunnel);
    tunnel->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    auto* rim = AddSprite(h.scene(), {20, 20});
    rim->SetColor(kRim);
    rim->SetMaskInteraction(SpriteMaskInteraction::VisibleOnMaskRim);
    auto* ground = AddSprite(h.scene(), {20, 20});
    ground->SetColor(kGround);
    ground->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    ground->SetSortingOrder(1);
    // A slanting tunnel of round cells, each overlapping the next.
    for (int i = 0; i < 12; ++i)
        AddMask(h.scene(), {-2.0f + i * 0.3f, 3.0f - i * 0.5f}, 0.62f)->SetRimWidth(0.12f);
    h.Step();
    FrameImage img = gl.device().ReadPixels();
    // Along the tunnel's centre line every pixel is tunnel; across it, rim then ground.
    for (float t = 0; t <= 1.0f; t += 0.01f) {
        Vec2 p{-2.0f + t * 3.3f, 3.0f - t * 5.5f};
        ASSERT_TRUE(support::Near(PixelAt(img, p), Color32::From(kTunnel))) << t;
    }
    EXPECT_TRUE(support::Near(PixelAt(img, {-2.0f, 3.0f + 0.37f}), Color32::From(kRim)));
    EXPECT_TRUE(support::Near(PixelAt(img, {-2.0f, 3.0f + 0.6f}), Color32::From(kGround)));
}

// Quads with square corners are drawn by a lean program and masks shaped by geometry by one
// that computes no colour: tiled, tinted, see-through and opaque sprites, masked layers, a line
// and rounded sprites (the full program) come out as the full program alone draws them.
TEST(SpriteTilingRender, TheLeanProgramsDrawThePixelsOfTheFullOne) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene(), {0.2f, 0.3f, 0.4f, 1});
    auto tex = std::make_shared<Texture2D>(3, 2);
    for (int i = 0; i < 6; ++i)
        tex->SetPixel32(i % 3, i / 3,
                        {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(250 - 37 * i), 90, 255});
    tex->SetWrapMode(WrapMode::Repeat);
    tex->Apply();
    auto* tunnel = AddSprite(h.scene(), {20, 20});
    tunnel->SetSprite(tex);
    tunnel->SetTiling({7.3f, 5.1f});
    tunnel->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    auto* rim = AddSprite(h.scene(), {20, 20});
    rim->SetColor({0.9f, 0.8f, 0.1f, 1});
    rim->SetMaskInteraction(SpriteMaskInteraction::VisibleOnMaskRim);
    auto* ground = AddSprite(h.scene(), {5, 8}, {0.3f, -1, 0});
    ground->SetSprite(tex);
    ground->SetTiling({2.7f, 3.3f});
    ground->SetTileOffset({0.1f, 0.35f});
    ground->SetBottomTint({0.45f, 0.5f, 0.6f, 1});
    ground->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    ground->SetSortingOrder(1);
    for (int i = 0; i < 9; ++i)
        AddMask(h.scene(), {-1.5f + i * 0.31f, 2.0f - i * 0.45f}, 0.62f)->SetRimWidth(0.12f);
    AddMask(h.scene(), {1.5f, -3.0f}, 0.8f)->SetRoundness(0.0f);
    auto* glass = AddSprite(h.scene(), {3, 1.5f}, {-0.5f, 0.5f, 0});
    glass->SetSprite(tex);
    glass->SetColor({1, 1, 1, 0.45f});
    glass->SetSortingOrder(2);
    auto* button = AddSprite(h.scene(), {2, 1}, {1, 3, 0});
    button->SetRoundness(0.6f);
    button->SetSortingOrder(2);
    auto* line = h.scene().CreateObject("Line")->AddComponent<LineRenderer>();
    line->SetPositionCount(3);
    line->SetPosition(0, {-2, -3, 0});
    line->SetPosition(1, {0, -2.2f, 0});
    line->SetPosition(2, {2, -3.4f, 0});
    line->SetWidth(0.15f);
    line->SetSortingOrder(3);
    FrameData f = Build(h);
    auto count = [&](auto pred) { return std::count_if(f.commands.begin(), f.commands.end(), pred); };
    ASSERT_GT(count([](const DrawCommand& c) { return c.shaped; }), 0);
    ASSERT_GT(count([](const DrawCommand& c) { return !c.shaped && c.stencil == StencilMode::None; }), 0);
    ASSERT_GT(count([](const DrawCommand& c) { return !c.cutout && c.stencil == StencilMode::Write; }), 0);
    auto draw = [&](bool lean) {
        gl.device().SetLeanPrograms(lean);
        h.Step();
        return gl.device().ReadPixels();
    };
    FrameImage full = draw(false), lean = draw(true);
    ASSERT_EQ(full.width, lean.width);
    EXPECT_TRUE(full.rgba == lean.rgba);
    EXPECT_FALSE(PixelAt(lean, {0.3f, -3.5f}) == PixelAt(lean, {0.3f, -3.4f})) << "the ground is textured";
}

// A dug tunnel of round cells with rims: the ground (outside masks) leaves out the grid cells
// the masks or rims fill and the rim layer the cells the masks fill, with the pixels of whole
// layers (plain colours; a tinted, textured ground may differ in the last bit, its pieces'
// corners giving the interpolated values).
TEST(SpriteTilingRender, GroundAndRimLeaveOutTheCellsMasksFillWithTheSamePixels) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene());
    auto* tunnel = AddSprite(h.scene(), {20, 20});
    tunnel->SetColor({0.1f, 0.2f, 0.8f, 1});
    tunnel->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    auto* rim = AddSprite(h.scene(), {20, 20});
    rim->SetColor({0.9f, 0.8f, 0.1f, 1});
    rim->SetMaskInteraction(SpriteMaskInteraction::VisibleOnMaskRim);
    auto* ground = AddSprite(h.scene(), {20, 20});
    ground->SetColor({0.6f, 0.4f, 0.2f, 1});
    ground->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    ground->SetSortingOrder(1);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 6; ++col)
            AddMask(h.scene(), {-1.2f + 0.25f * col + 0.5f * std::sin(0.4f * row), 2.0f - 0.25f * row}, 0.62f)
                ->SetRimWidth(0.12f);
    auto area = [&](StencilMode mode) {
        FrameData f = Build(h);
        float sum = 0;
        for (const DrawCommand& c : f.commands) {
            if (c.stencil != mode) continue;
            for (uint32_t q = c.firstQuad; q < c.firstQuad + c.quadCount; ++q) {
                const QuadVertex* v = &f.quads[q * 4];
                sum += std::abs((v[1].position.x - v[0].position.x) * (v[3].position.y - v[0].position.y));
            }
        }
        return sum;
    };
    // The view is 10 x 5.625; the tunnel about 10 square units, most of it filled cells.
    EXPECT_LT(area(StencilMode::Outside), 56.25f - 4.0f);
    EXPECT_GT(area(StencilMode::Outside), 56.25f - 12.0f);
    EXPECT_LT(area(StencilMode::Rim), 0.6f * area(StencilMode::Inside));
    auto draw = [&](bool fit) {
        gl.device().SetFitMaskedLayers(fit);
        h.Step();
        return gl.device().ReadPixels();
    };
    FrameImage whole = draw(false), fitted = draw(true);
    ASSERT_EQ(whole.rgba.size(), fitted.rgba.size());
    EXPECT_TRUE(whole.rgba == fitted.rgba);

    auto tex = std::make_shared<Texture2D>(3, 2);
    for (int i = 0; i < 6; ++i)
        tex->SetPixel32(i % 3, i / 3,
                        {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(250 - 37 * i), 90, 255});
    tex->SetWrapMode(WrapMode::Repeat);
    tex->Apply();
    ground->SetSprite(tex);
    ground->SetTiling({6.3f, 4.1f});
    ground->SetBottomTint({0.4f, 0.5f, 0.6f, 1});
    whole = draw(false);
    fitted = draw(true);
    int largest = 0;
    for (size_t i = 0; i < whole.rgba.size(); ++i)
        largest = std::max(largest, std::abs(whole.rgba[i] - fitted.rgba[i]));
    EXPECT_LE(largest, 2);
}
