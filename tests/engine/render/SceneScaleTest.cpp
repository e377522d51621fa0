// The scene drawn at a share of the screen's pixels (SetSceneScale), stretched over the screen
// under the 2D list, which stays at the screen's full size.
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

TEST(SceneScale, TheSceneIsStretchedOverTheScreenAndThe2DListStaysSharp) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;  // 540 x 960
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene(), {0.3f, 0.1f, 0.1f, 1});
    // The left half of the screen green (the camera shows 10 units of height, 5.625 of width).
    auto* sprite = h.scene().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
    sprite->transform().SetPosition({-1.40625f, 0, 0});
    sprite->SetSize({2.8125f, 10});
    sprite->SetColor({0, 1, 0, 1});
    // A one-pixel white line and an opaque panel over the bottom 300 rows.
    auto* p = h.scene().CreateObject("Gui")->AddComponent<support::QuadPainter>();
    Quad2D line, panel;
    line.min = {100, 600};
    line.max = {101, 700};
    line.color = {1, 1, 1, 1};
    panel.min = {0, 0};
    panel.max = {540, 300};
    panel.color = {0.1f, 0.2f, 0.3f, 1};
    p->quads = {line, panel};
    auto draw = [&](float scale) {
        gl.device().SetSceneScale(scale);
        h.Step();
        return gl.device().ReadPixels();
    };
    const FrameImage full = draw(1.0f);
    EXPECT_EQ(gl.device().sceneDrawnSize(), glm::ivec2(540, 960));
    for (float scale : {0.5f, 0.75f, 0.5f, 0.3f}) {
        SCOPED_TRACE(scale);
        const FrameImage img = draw(scale);
        EXPECT_EQ(gl.device().sceneDrawnSize(),
                  glm::ivec2(std::lround(540 * scale), std::lround(960 * scale)));
        ASSERT_EQ(img.width, 540);
        ASSERT_EQ(img.height, 960);
        // The scene in the same places, away from its edge.
        for (int y : {320, 500, 950}) {
            EXPECT_TRUE(support::Near(img.At(100, y), {0, 255, 0, 255})) << y;
            EXPECT_TRUE(support::Near(img.At(440, y), {77, 26, 26, 255})) << y;
        }
        // The green edge within a pixel of the scene's own pixels of its place.
        for (int x = 265; x <= 275; ++x) {
            if (x < 270 - 1.0f / scale || x > 270 + 1.0f / scale) {
                EXPECT_TRUE(support::Near(img.At(x, 500), full.At(x, 500), 3)) << x;
            }
        }
        // The 2D list as at full size: the line one pixel wide, the panel and its edge unchanged.
        for (int x = 98; x <= 103; ++x) EXPECT_TRUE(support::Near(img.At(x, 650), full.At(x, 650), 0)) << x;
        for (int y : {0, 150, 298, 299})
            for (int x : {0, 100, 539})
                EXPECT_TRUE(support::Near(img.At(x, y), full.At(x, y), 0)) << x << ", " << y;
    }
    // Back at full size: the very frame drawn at first.
    EXPECT_TRUE(draw(1.0f).rgba == full.rgba);
    EXPECT_EQ(gl.device().sceneDrawnSize(), glm::ivec2(540, 960));
    // Out-of-range scales are clamped; a NaN draws at full size.
    gl.device().SetSceneScale(0.0f);
    EXPECT_EQ(gl.device().sceneScale(), 0.25f);
    gl.device().SetSceneScale(2.0f);
    EXPECT_EQ(gl.device().sceneScale(), 1.0f);
    gl.device().SetSceneScale(std::nanf(""));
    EXPECT_EQ(gl.device().sceneScale(), 1.0f);
}
