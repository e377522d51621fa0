// Sprite masks cut the sprites drawn "outside masks": checked on the pixels of an offscreen frame.
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/core/Engine.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

const Color kTunnel{0.1f, 0.2f, 0.8f, 1};
const Color kGround{0.6f, 0.4f, 0.2f, 1};

struct MaskScene {
    SpriteRenderer* ground = nullptr;
    SpriteRenderer* tunnel = nullptr;
    SpriteMask* mask = nullptr;

    explicit MaskScene(Scene& s,
                       SpriteMaskInteraction groundMode = SpriteMaskInteraction::VisibleOutsideMask) {
        support::AddOrthoCamera(s);
        auto* back = s.CreateObject("Tunnel");
        tunnel = back->AddComponent<SpriteRenderer>();
        tunnel->SetSize({20, 20});
        tunnel->SetColor(kTunnel);
        tunnel->SetSortingOrder(-1);
        auto* g = s.CreateObject("Ground");
        ground = g->AddComponent<SpriteRenderer>();
        ground->SetSize({20, 20});
        ground->SetColor(kGround);
        ground->SetMaskInteraction(groundMode);
        auto* m = s.CreateObject("Cell");
        m->SetTag("ground");
        mask = m->AddComponent<SpriteMask>();
        mask->SetSize({2, 2});
        mask->SetEnabled(false);
    }
};

// Pixel of a world point with the test camera (10 units over 960 pixels, 96 px a unit).
Color32 PixelAt(const FrameImage& img, Vec2 world) {
    int x = static_cast<int>(270 + world.x * 96), y = static_cast<int>(480 + world.y * 96);
    return img.At(x, y);
}

}  // namespace

TEST(SpriteMaskRender, MaskOnHidesOutsideMaskGroundInsideItAndOffShowsIt) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    MaskScene ms(h.scene());
    Color32 ground = Color32::From(kGround), tunnel = Color32::From(kTunnel);

    h.Step();
    FrameImage off = gl.device().ReadPixels();
    ASSERT_EQ(off.width, 540);
    ASSERT_EQ(off.height, 960);
    EXPECT_TRUE(support::Near(PixelAt(off, {0, 0}), ground));

    ms.mask->SetEnabled(true);
    h.Step();
    FrameImage on = gl.device().ReadPixels();
    EXPECT_TRUE(support::Near(PixelAt(on, {0, 0}), tunnel)) << "inside the mask";
    EXPECT_TRUE(support::Near(PixelAt(on, {0.7f, 0}), tunnel)) << "inside the circle";
    EXPECT_TRUE(support::Near(PixelAt(on, {0.9f, 0.9f}), ground))
        << "corner of the mask's square, outside its circle";
    EXPECT_TRUE(support::Near(PixelAt(on, {2.5f, 0}), ground)) << "beside the mask";

    // Switching the cell's object off is the same as switching the mask off.
    ms.mask->sceneObject().SetActive(false);
    h.Step();
    EXPECT_TRUE(support::Near(PixelAt(gl.device().ReadPixels(), {0, 0}), ground));
}

TEST(SpriteMaskRender, InteractionDecidesWhichSpritesTheMaskCuts) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    struct Case {
        SpriteMaskInteraction mode;
        bool groundInsideMask;  // ground still visible at the mask's centre
        bool groundOutsideMask;
    };
    const Case cases[] = {
        {SpriteMaskInteraction::None, true, true},
        {SpriteMaskInteraction::VisibleOutsideMask, false, true},
        {SpriteMaskInteraction::VisibleInsideMask, true, false},
    };
    for (const Case& c : cases) {
        support::Harness h;
        support::OffscreenGl gl(h);
        ASSERT_TRUE(gl.ok());
        MaskScene ms(h.scene(), c.mode);
        ms.mask->SetEnabled(true);
        h.Step();
        FrameImage img = gl.device().ReadPixels();
        Color32 ground = Color32::From(kGround), tunnel = Color32::From(kTunnel);
        EXPECT_TRUE(support::Near(PixelAt(img, {0, 0}), c.groundInsideMask ? ground : tunnel)) << int(c.mode);
        EXPECT_TRUE(support::Near(PixelAt(img, {2, 3}), c.groundOutsideMask ? ground : tunnel))
            << int(c.mode);
    }
}

TEST(SpriteMaskRender, ManyEqualCellsAreBatched) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    MaskScene ms(h.scene());
    // 2,000 cells: each a mask (every other one dug) and a ground sprite of its own.
    for (int i = 0; i < 2000; ++i) {
        auto* o = h.scene().CreateObject("Cell");
        o->transform().SetPosition({-5 + (i % 40) * 0.25f, 5 - (i / 40) * 0.2f, 0});
        auto* m = o->AddComponent<SpriteMask>();
        m->SetSize({0.3f, 0.3f});
        m->SetEnabled(i % 2 == 0);
        auto* s = o->AddComponent<SpriteRenderer>();
        s->SetSize({0.25f, 0.25f});
        s->SetColor(kGround);
        s->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    }
    h.Step();
    EXPECT_LE(gl.device().stats().drawCalls, 5);
    EXPECT_GE(gl.device().stats().quads, 3000);
}

TEST(SpriteMaskRender, ASpriteOnTheMaskRimShowsOnlyInTheBandAroundTheMask) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    MaskScene ms(h.scene());
    const Color kRim{0.9f, 0.8f, 0.1f, 1};
    auto* rim = h.scene().CreateObject("Rim")->AddComponent<SpriteRenderer>();
    rim->SetSize({20, 20});
    rim->SetColor(kRim);
    rim->SetSortingOrder(1);  // drawn over both: only its stencil test keeps it to the rim
    rim->SetMaskInteraction(SpriteMaskInteraction::VisibleOnMaskRim);
    ms.tunnel->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    ms.mask->SetRimWidth(0.3f);  // the mask is a circle of radius 1
    ms.mask->SetEnabled(true);
    h.Step();
    FrameImage img = gl.device().ReadPixels();
    EXPECT_TRUE(support::Near(PixelAt(img, {0, 0}), Color32::From(kTunnel))) << "inside";
    EXPECT_TRUE(support::Near(PixelAt(img, {0.8f, 0}), Color32::From(kTunnel))) << "inside, near the edge";
    EXPECT_TRUE(support::Near(PixelAt(img, {1.15f, 0}), Color32::From(kRim))) << "on the rim";
    EXPECT_TRUE(support::Near(PixelAt(img, {0, -1.15f}), Color32::From(kRim))) << "on the rim below";
    EXPECT_TRUE(support::Near(PixelAt(img, {1.5f, 0}), Color32::From(kGround))) << "beyond the rim";
}

// Round masks close together, as a dug tunnel's cells are: those lying wholly under the grid
// cells other masks fill are left out, and the stencil (so every layer) comes out the same.
TEST(SpriteMaskRender, RoundMasksInsideOthersAreLeftOutWithTheSamePixels) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    MaskScene scene(h.scene());
    auto* rim = h.scene().CreateObject("Rim")->AddComponent<SpriteRenderer>();
    rim->SetSize({20, 20});
    rim->SetColor({0.9f, 0.9f, 0.6f, 1});
    rim->SetSortingOrder(1);
    rim->SetMaskInteraction(SpriteMaskInteraction::VisibleOnMaskRim);
    // A winding tunnel on a lattice of 0.25, some cells scaled, one pair at odd offsets, and a
    // square mask among them (never left out).
    for (int row = 0; row < 28; ++row)
        for (int col = 0; col < 9; ++col) {
            auto* o = h.scene().CreateObject("Cell");
            float x =
                -1.0f + 0.25f * static_cast<float>(col) + 0.8f * std::sin(0.3f * static_cast<float>(row));
            o->transform().SetPosition(
                {x + (row == 5 ? 0.013f : 0.0f), 3.5f - 0.25f * static_cast<float>(row), 0});
            if (row == 9) o->transform().SetLocalScale(Vec3(1.3f));
            auto* m = o->AddComponent<SpriteMask>();
            m->SetSize({0.62f, 0.62f});
            m->SetRimWidth(0.12f);
            if (row == 12 && col == 4) m->SetRoundness(0.0f);
        }
    auto draw = [&](bool merge) {
        gl.device().SetMergeMasks(merge);
        h.Step();
        return std::make_pair(gl.device().ReadPixels(), gl.device().stats().quads);
    };
    auto [every, everyQuads] = draw(false);
    auto [merged, mergedQuads] = draw(true);
    EXPECT_TRUE(every.rgba == merged.rgba);
    EXPECT_LT(mergedQuads, everyQuads / 2);  // most circles inside the tunnel are not written
    EXPECT_TRUE(support::Near(PixelAt(merged, {0.0f, 0.0f}), {26, 51, 204, 255}));
}
