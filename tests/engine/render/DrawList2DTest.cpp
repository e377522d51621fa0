// The frame's screen-space quads, drawn by Present over the scene.
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/NullRenderDevice.h"

using namespace engine;

namespace {

// Adds its quads in OnDrawGui, as the UI does.
class QuadPainter : public Component {
public:
    std::vector<Quad2D> quads;
    void OnDrawGui() override {
        for (const Quad2D& q : quads) Engine::Current()->drawList2D().Add(q);
    }
};

}  // namespace

TEST(DrawList2DRender, PlainRoundedTexturedAndGlyphQuads) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene(), {0, 0, 0, 1});
    auto* p = h.scene().CreateObject("Gui")->AddComponent<QuadPainter>();
    auto glyph = std::make_shared<Texture2D>(2, 1);
    glyph->SetPixel32(0, 0, {0, 0, 0, 255});        // no coverage
    glyph->SetPixel32(1, 0, {255, 255, 255, 255});  // full coverage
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
    text.texture = glyph.get();
    text.alphaFromRed = true;
    p->quads = {plain, round, text};
    h.Step();
    FrameImage img = gl.device().ReadPixels();
    EXPECT_TRUE(support::Near(img.At(60, 35), {255, 0, 0, 255})) << "bottom-left origin, pixels";
    EXPECT_TRUE(support::Near(img.At(60, 70), {0, 0, 0, 255}));
    EXPECT_TRUE(support::Near(img.At(250, 60), {0, 255, 0, 255}));
    EXPECT_TRUE(support::Near(img.At(202, 12), {0, 0, 0, 255})) << "rounded corner cut away";
    EXPECT_TRUE(support::Near(img.At(202, 60), {0, 255, 0, 255})) << "straight edge kept";
    EXPECT_TRUE(support::Near(img.At(50, 320), {0, 0, 0, 255})) << "no coverage in red: transparent";
    EXPECT_TRUE(support::Near(img.At(160, 320), {255, 255, 255, 255}));
    // The list is emptied each frame: nothing left once the painter stops.
    p->quads.clear();
    h.Step();
    EXPECT_TRUE(support::Near(gl.device().ReadPixels().At(60, 35), {0, 0, 0, 255}));
}

TEST(DrawList2DRender, QuadsSharingATextureAreOneBatch) {
    support::Harness h;
    NullRenderDevice dev;
    dev.SetBuildFrames(true);
    h.engine().SetRenderBackend(&dev);
    auto* p = h.scene().CreateObject("Gui")->AddComponent<QuadPainter>();
    auto atlas = std::make_shared<Texture2D>(4, 4);
    for (int i = 0; i < 100; ++i) {
        Quad2D q;
        q.min = {float(i), 0};
        q.max = {float(i) + 5, 5};
        q.texture = i < 60 ? atlas.get() : nullptr;
        p->quads.push_back(q);
    }
    h.Step();
    EXPECT_EQ(dev.frame2D().commands.size(), 2u);
    EXPECT_EQ(dev.frame2D().quads.size(), 400u);
    EXPECT_EQ(dev.scenesRendered(), 1);
    EXPECT_EQ(dev.framesPresented(), 1);
    h.engine().SetRenderBackend(nullptr);
}
