// The frame's screen-space quads, drawn by Present over the scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include "OffscreenGl.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

TEST(DrawList2DRender, PlainRoundedTexturedAndGlyphQuads) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene(), {0, 0, 0, 1});
    // The painter's quads go into the device's 2D list again at each step, so changing p->quads
    // takes effect at the next Step.
    auto* p = h.scene().CreateObject("Gui")->AddComponent<support::QuadPainter>();
    auto glyph = std::make_shared<Texture2D>(2, 1);
    glyph->SetPixel32(0, 0, {0, 0, 0, 255});        // no coverage
    glyph->SetPixel32(1, 0, {255, 255, 255, 255});  // full coverage
    // With point filtering each of the two texels fills a flat half of the text quad: 200 pixels
    // wide, so 100 pixels per texel with a hard edge at x = 110.
    glyph->SetFilterMode(FilterMode::Point);
    glyph->Apply();
    Quad2D plain;
    plain.min = {10, 10};
    plain.max = {110, 60};
    plain.color = {1, 0, 0, 1};
    Quad2D round = plain;
    round.min = {200, 10};
    round.max = {300, 110};
    round.color = {0, 1, 0, 1};
    round.cornerRadius = 30;
    Quad2D text = plain;
    text.min = {10, 300};
    text.max = {210, 340};
    text.color = {1, 1, 1, 1};
    // The quad holds a bare pointer, so the shared_ptr above has to stay alive until the step that
    // draws it is over.
    text.texture = glyph.get();
    text.alphaFromRed = true;
    p->quads = {plain, round, text};
    h.Step();
    FrameImage img = gl.device().ReadPixels();
    EXPECT_TRUE(support::Near(img.At(60, 35), {255, 0, 0, 255})) << "bottom-left origin, pixels";
    EXPECT_TRUE(support::Near(img.At(60, 70), {0, 0, 0, 255}));
    EXPECT_TRUE(support::Near(img.At(250, 60), {0, 255, 0, 255}));
    // With radius 30 the corner's circle is centred at (230, 40). The sample lies 28 pixels away
    // on both axes, about 39.6 in all, so it falls outside the circle. The next sample, at y = 60,
    // is between the two corners (40 to 80), where the left edge is still straight.
    EXPECT_TRUE(support::Near(img.At(202, 12), {0, 0, 0, 255})) << "rounded corner cut away";
    EXPECT_TRUE(support::Near(img.At(202, 60), {0, 255, 0, 255})) << "straight edge kept";
    EXPECT_TRUE(support::Near(img.At(50, 320), {0, 0, 0, 255})) << "no coverage in red: transparent";
    EXPECT_TRUE(support::Near(img.At(160, 320), {255, 255, 255, 255}));
    // The list is emptied each frame: nothing left once the painter stops.
    p->quads.clear();
    // The first frame's red must be gone from (60, 35), which was inside the plain quad.
    h.Step();
    EXPECT_TRUE(support::Near(gl.device().ReadPixels().At(60, 35), {0, 0, 0, 255}));
}

// Glyph coverage uploaded as one channel, and a device whose programs are built in the
// background and checked later: the same pixels as RGBA coverage and programs checked at once.
TEST(DrawList2DRender, OneChannelGlyphsAndProgramsCheckedLaterDrawTheSamePixels) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene(), {0, 0, 0, 1});
    auto* p = h.scene().CreateObject("Gui")->AddComponent<support::QuadPainter>();
    auto channel = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0, 128, 255});
    // The four combinations share the expected pixels below, so neither the upload format nor the
    // moment the programs are checked may show in the result.
    for (bool later : {false, true}) {
        for (bool oneChannel : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "programs checked later " << later << ", one channel " << oneChannel);
            auto glyph = std::make_shared<Texture2D>();
            // The callback fills RGBA pixels while the last argument offers the same coverage as
            // single bytes, or null to leave only the callback. Capturing the shared_ptr by value
            // keeps the bytes alive for as long as the callback exists.
            glyph->SetPixelSource(
                3, 1,
                [channel](std::vector<Color32>& px) {
                    for (size_t i = 0; i < px.size(); ++i) {
                        const uint8_t c = (*channel)[i];
                        px[i] = {c, c, c, c};
                    }
                },
                oneChannel ? channel : nullptr);
            glyph->SetFilterMode(FilterMode::Point);
            Quad2D text;
            // Three texels over 300 pixels give 100 pixels each, so x = 50, 150 and 250 sample the
            // middle of coverage 0, 128 and 255.
            text.min = {0, 100};
            text.max = {300, 140};
            text.color = {1, 0.5f, 0, 1};
            text.texture = glyph.get();
            text.alphaFromRed = true;
            p->quads = {text};
            GlRenderDevice device(true, later);
            // Programs may still be building, so this polls once a millisecond, for at least five
            // seconds before giving up. Drawing earlier would test a device that is not ready.
            for (int i = 0; i < 5000 && !device.ProgramsReady(); ++i) usleep(1000);
            EXPECT_TRUE(device.ProgramsReady());
            h.engine().SetRenderBackend(&device);
            h.Step();
            FrameImage img = device.ReadPixels();
            EXPECT_TRUE(support::Near(img.At(50, 120), {0, 0, 0, 255})) << "no coverage";
            // Coverage 128/255 is about 0.502; times the colour (1, 0.5, 0) over black it gives
            // 128, 64, 0.
            EXPECT_TRUE(support::Near(img.At(150, 120), {128, 64, 0, 255})) << "half";
            EXPECT_TRUE(support::Near(img.At(250, 120), {255, 128, 0, 255})) << "full";
            // The device is local to this loop body, so the engine is pointed back at the outer
            // one before the local is destroyed.
            h.engine().SetRenderBackend(&gl.device());
        }
    }
}

TEST(DrawList2DRender, QuadsSharingATextureAreOneBatch) {
    support::Harness h;
    NullRenderDevice dev;
    dev.SetBuildFrames(true);
    h.engine().SetRenderBackend(&dev);
    auto* p = h.scene().CreateObject("Gui")->AddComponent<support::QuadPainter>();
    auto atlas = std::make_shared<Texture2D>(4, 4);
    for (int i = 0; i < 100; ++i) {
        Quad2D q;
        q.min = {float(i), 0};
        q.max = {float(i) + 5, 5};
        // The texture changes once, after quad 59, which gives the two commands expected below.
        // The 400 entries are four for each of the 100 quads.
        q.texture = i < 60 ? atlas.get() : nullptr;
        p->quads.push_back(q);
    }
    h.Step();
    EXPECT_EQ(dev.frame2D().commands.size(), 2u);
    EXPECT_EQ(dev.frame2D().quads.size(), 400u);
    EXPECT_EQ(dev.scenesRendered(), 1);
    EXPECT_EQ(dev.framesPresented(), 1);
    // The device is declared after the harness and so is destroyed first; detaching it leaves the
    // engine no dangling pointer.
    h.engine().SetRenderBackend(nullptr);
}

// The scene is not drawn under opaque panels that span the screen's width from its bottom edge.
TEST(DrawList2DRender, RowsUnderOpaqueBottomPanelsAreFound) {
    auto quad = [](Vec2 mn, Vec2 mx, float alpha = 1.0f) {
        Quad2D q;
        q.min = mn;
        q.max = mx;
        q.color = {0.2f, 0.3f, 0.4f, alpha};
        return q;
    };
    // Both copies are taken before the corner radius is set, so each of the three differs from the
    // accepted plain panel in one property only.
    Quad2D rounded = quad({0, 0}, {540, 200}), textured = rounded, glyphs = rounded;
    rounded.cornerRadius = 4;
    Texture2D tex(1, 1);
    textured.texture = &tex;
    glyphs.alphaFromRed = true;
    struct Case {
        const char* what;
        std::vector<Quad2D> quads;
        int rows;
    };
    // A top on a whole pixel counts one row less, 200 giving 199, while 100.7 gives 100. Panels
    // chain when one starts where another ends, whatever their order in the list; a gap of one
    // pixel, from 100 to 101, stops the count at 99.
    const Case cases[] = {
        {"a panel", {quad({0, 0}, {540, 200})}, 199},
        {"one past the edges, corners flipped", {quad({560, 100.7f}, {-20, -5})}, 100},
        {"translucent", {quad({0, 0}, {540, 200}, 0.95f)}, 0},
        {"rounded", {rounded}, 0},
        {"textured", {textured}, 0},
        {"glyphs", {glyphs}, 0},
        {"narrower than the screen", {quad({1, 0}, {540, 200})}, 0},
        {"off the bottom edge", {quad({0, 10}, {540, 200})}, 0},
        {"a chain, in any order", {quad({0, 200}, {540, 260}), quad({0, 0}, {540, 200})}, 259},
        {"the chain's gap ends it", {quad({0, 0}, {540, 100}), quad({0, 101}, {540, 300})}, 99},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        DrawList2D list;
        for (const Quad2D& q : c.quads) list.Add(q);
        EXPECT_EQ(GlRenderDevice::OpaqueBottomRows(list, 540), c.rows) << c.what;
    }
}

TEST(DrawList2DRender, TheSceneLeftOutUnderAnOpaquePanelChangesNoPixel) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene(), {0.3f, 0.1f, 0.1f, 1});
    // A see-through sprite over the lower half of the screen and past the panel's top.
    auto* sprite = h.scene().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
    sprite->transform().SetPosition({0, -2.5f, 0});
    // At 96 pixels per unit the sprite covers y from 0 to 480 and x from 78 to 462, so it lies
    // both under the panel and above its top at 300.
    sprite->SetSize({4, 5});
    sprite->SetColor({0, 1, 0, 0.5f});
    auto* p = h.scene().CreateObject("Gui")->AddComponent<support::QuadPainter>();
    Quad2D panel, label;
    panel.min = {0, 0};
    panel.max = {540, 300};
    panel.color = {0.1f, 0.2f, 0.3f, 1};
    label = panel;
    label.min = {100, 250};
    label.max = {400, 350};  // over the panel's edge, half over the scene
    label.color = {1, 1, 1, 0.5f};
    p->quads = {panel, label};
    // Both frames come from the same scene and device, so the skip setting is the only difference
    // between them.
    auto draw = [&](bool skip) {
        gl.device().SetSkipUnderOpaqueUi(skip);
        h.Step();
        return gl.device().ReadPixels();
    };
    FrameImage whole = draw(false);
    EXPECT_EQ(gl.device().sceneRowsSkipped(), 0);
    FrameImage cut = draw(true);
    EXPECT_EQ(gl.device().sceneRowsSkipped(), 299);
    EXPECT_TRUE(whole.rgba == cut.rgba);
    // Half green over the background (0.3, 0.1, 0.1) is (0.15, 0.55, 0.05), or 38, 140, 13. The
    // point is above the label's top at 350 too, so only the sprite and the background count.
    EXPECT_TRUE(support::Near(cut.At(270, 400), {38, 140, 13, 255}));  // the scene above the panel
    // Without the panel nothing is left out.
    p->quads.clear();
    h.Step();
    // Skipping is still switched on from the last draw; the count is zero because no panel covers
    // the bottom.
    EXPECT_EQ(gl.device().sceneRowsSkipped(), 0);
}
