// The result screens as pixels: the lose panel is opaque (nothing of the race shows through
// it), and the win screen has its banner and confetti in front of the menu.
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/render/OffscreenGl.h"
#include "game/GameSceneTest.h"
#include "game/effects/ScreenConfetti.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/LevelManager.h"

using engine::Color32;

namespace {

bool Played(support::Harness& h, const std::string& asset) {
    for (const auto& v : h.engine().audio().voices())
        if (v.clip && v.clip->assetPath() == asset) return true;
    return false;
}

}  // namespace

TEST(ResultScreen, TheLosePanelIsOpaqueOverTheRace) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h(support::GameAssets());
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    ASSERT_TRUE(h.LoadScene("Game"));
    h.Step();
    LevelManager::Instance()->OnStartGameButton();
    h.StepSeconds(1.0f);  // the race is on: tunnels, dust, both vehicles behind the panel
    Finish::Instance()->OnFinish.Raise(&BotController::Instance()->sceneObject(), 1);
    h.Step();
    EXPECT_TRUE(Played(h, "Sounds/Lose"));
    engine::FrameImage img = gl.device().ReadPixels();
    ASSERT_EQ(img.width, 540);
    // The panel: 900 x 820 reference units at half scale, centred 30 pixels below the middle.
    const Color32 panel{0x6b, 0x2f, 0x3a, 255};
    const int cx = 270, cy = 450, hw = 225, hh = 205;
    for (auto [x, y] : {std::pair{cx - hw + 30, cy - hh + 30},
                        {cx + hw - 30, cy - hh + 30},
                        {cx - hw + 30, cy + hh - 30},
                        {cx + hw - 30, cy + hh - 30},
                        {cx - hw + 12, cy},
                        {cx + hw - 12, cy}})
        EXPECT_TRUE(support::Near(img.At(x, y), panel, 1)) << "at " << x << "," << y;
    // Around the panel the race is dimmed but there.
    EXPECT_FALSE(support::Near(img.At(cx, 60), panel, 10));
}

TEST(ResultScreen, TheWinScreenRainsConfettiInFrontOfItsMenu) {
    support::Harness h(support::GameAssets());
    ASSERT_TRUE(h.LoadScene("Game"));
    h.Step();
    LevelManager::Instance()->OnStartGameButton();
    h.Step();
    Finish::Instance()->OnFinish.Raise(&PlayerController::Instance()->sceneObject(), 1);
    h.StepSeconds(0.5f);
    EXPECT_TRUE(Played(h, "Sounds/Win"));
    auto* confetti = support::Named(h.scene(), "ScreenConfetti")->GetComponent<ScreenConfetti>();
    ASSERT_NE(confetti, nullptr);
    EXPECT_GT(confetti->pieceCount(), 20);
    EXPECT_TRUE(support::Named(h.scene(), "WinBanner")->activeInHierarchy());
}
