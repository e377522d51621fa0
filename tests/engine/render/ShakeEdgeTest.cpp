// The vibration's camera shake stays inside what the still camera shows: over a second of
// constant vibration, no edge pixel ever shows the clear colour beyond the scene.
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/core/Engine.h"
#include "engine/render/CameraShake.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

TEST(ShakeRender, AShakingSecondNeverUncoversTheClearColourAtTheEdges) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    const Color clear{1, 0, 1, 1};
    Camera* cam = support::AddOrthoCamera(h.scene(), clear);
    // A backdrop exactly as large as the still view (10 units tall, 540 x 960 pixels).
    auto* back = h.scene().CreateObject("Backdrop")->AddComponent<SpriteRenderer>();
    back->SetSize({10.0f * 540 / 960, 10.0f});
    back->SetColor({0.3f, 0.6f, 0.2f, 1});
    const Color32 magenta = Color32::From(clear);
    int shaken = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Device::Vibrate();  // as a drill held at a rock vibrates on every step
        h.Step();
        if (VibrationShake(h.engine(), cam->orthographicSize()) != Vec2(0.0f)) ++shaken;
        FrameImage img = gl.device().ReadPixels();
        for (int y = 0; y < img.height; y += 24)
            for (int x : {0, 1, img.width - 2, img.width - 1})
                ASSERT_FALSE(support::Near(img.At(x, y), magenta, 40))
                    << "frame " << frame << " at " << x << "," << y;
        for (int x = 0; x < img.width; x += 24)
            for (int y : {0, 1, img.height - 2, img.height - 1})
                ASSERT_FALSE(support::Near(img.At(x, y), magenta, 40))
                    << "frame " << frame << " at " << x << "," << y;
    }
    EXPECT_GT(shaken, 50) << "the camera did shake";
}
