// The race spine on the real game scene and level templates: level loading, start,
// finish, result menus, restart and next level.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameSceneTest.h"
#include "game/GameTypes.h"
#include "game/drawing/LineManager.h"
#include "game/level_flow/CameraController.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/LevelManager.h"
#include "game/level_flow/LevelTuning.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

using support::Named;

class LevelFlowTest : public testing::Test {
protected:
    LevelFlowTest() : h(support::GameAssets()) {}

    void Load() {
        ASSERT_TRUE(h.LoadScene("Game"));
        h.Step();  // starts: the level is built
    }
    bool Shown(const char* name) {
        SceneObject* o = Named(h.scene(), name);
        return o && o->activeSelf();
    }
    engine::Vec2 StartButtonCentre() {
        SceneObject* button = Named(h.scene(), "startButton");
        EXPECT_NE(button, nullptr);
        if (!button) return engine::Vec2(0.0f);
        engine::Rect r = button->GetComponent<engine::RectTransform>()->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Puts a vehicle just above the finish line and races until the finish has counted `n`.
    void RaceThrough(SceneObject& vehicle, int arrivals = 1) {
        Finish* finish = Finish::Instance();
        ASSERT_NE(finish, nullptr);
        Vec3 p = finish->transform().position();
        vehicle.transform().SetPosition(Vec3(vehicle.transform().position().x, p.y + 0.9f, 0));
        for (int i = 0; i < 200 && finish->position() < arrivals; ++i) h.Step();
        ASSERT_GE(finish->position(), arrivals);
    }

    // Moves an object down through the finish line, one physics step a frame.
    void RaceThroughWithoutCount(SceneObject& o) {
        Vec3 p = Finish::Instance()->transform().position();
        for (float y = p.y + 1.0f; y > p.y - 1.0f; y -= 0.1f) {
            o.transform().SetPosition(Vec3(0, y, 0));
            h.Step();
        }
    }

    support::Harness h;
};

TEST_F(LevelFlowTest, FirstRunStoresLevelZeroAndBuildsItsTemplate) {
    ASSERT_FALSE(h.settings().HasKey("Level"));
    Load();
    EXPECT_EQ(h.settings().GetInt("Level"), 0);
    EXPECT_NE(Named(h.scene(), "Level0"), nullptr);
    ASSERT_NE(LevelManager::Instance(), nullptr);
    EXPECT_EQ(LevelManager::Instance()->player(), &PlayerController::Instance()->sceneObject());
    EXPECT_EQ(LevelManager::Instance()->bot(), &BotController::Instance()->sceneObject());
    ASSERT_NE(CameraController::Instance(), nullptr);
    EXPECT_NE(CameraController::Instance()->camera(), nullptr);
    EXPECT_NE(LineManager::Instance(), nullptr);
    EXPECT_TRUE(Shown("startMenu"));
    EXPECT_FALSE(Shown("winMenu"));
    EXPECT_FALSE(Shown("loseMenu"));
}

TEST_F(LevelFlowTest, StoredLevelPicksItsTemplate) {
    h.settings().SetInt("Level", 2);
    Load();
    EXPECT_NE(Named(h.scene(), "Level2"), nullptr);
    EXPECT_EQ(Named(h.scene(), "Level0"), nullptr);
}

// A number that names no template (an older build had more levels, a damaged value, a
// negative number) plays level 0 with a logged error instead of a scene that cannot start.
TEST_F(LevelFlowTest, StoredLevelWithoutTemplateFallsBackToLevelZero) {
    for (int stale : {99, -3}) {
        h.settings().SetInt("Level", stale);
        h.log().Clear();
        Load();
        EXPECT_NE(Named(h.scene(), "Level0"), nullptr) << stale;
        EXPECT_EQ(h.settings().GetInt("Level"), 0) << stale;
        EXPECT_EQ(h.log().texts(engine::LogLevel::Error).size(), 1u) << stale;
        EXPECT_NE(Finish::Instance(), nullptr);
    }
}

TEST_F(LevelFlowTest, NextLevelAdvancesAndWrapsAfterTheLast) {
    struct Case {
        int stored, expected;
    };
    const int last = h.assets().CountTemplates(LevelManager::kLevelFolder) - 1;
    ASSERT_GE(last, 2);
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{last, 0}}) {
        h.settings().SetInt("Level", c.stored);
        Load();
        LevelManager::Instance()->NextLevel();
        EXPECT_EQ(h.settings().GetInt("Level"), c.expected) << c.stored;
        h.Step();  // the reload happens at the end of the frame
        h.Step();
        // After the last template "Level" wraps, and the 13th level is a generated one (game/levels).
        const int root = c.stored == last ? last + 2 : c.expected;
        EXPECT_NE(Named(h.scene(), "Level" + std::to_string(root)), nullptr) << c.stored;
    }
}

TEST_F(LevelFlowTest, RestartKeepsTheLevelAndRebuildsEverything) {
    using Restart = void (LevelManager::*)();
    for (Restart restart : {&LevelManager::RestartLevel, &LevelManager::OnRestartLevel}) {
        h.settings().SetInt("Level", 1);
        Load();
        LevelManager* before = LevelManager::Instance();
        engine::Ref<LevelManager> managerBefore(before);
        engine::Ref<PlayerController> playerBefore(PlayerController::Instance());
        before->OnStartGameButton();
        ASSERT_TRUE(playerBefore->MIsStartLevel());
        (before->*restart)();
        EXPECT_EQ(LevelManager::Instance(), before);  // the reload waits for the end of the frame
        h.Step();
        EXPECT_FALSE(playerBefore);  // the old vehicle is gone
        ASSERT_NE(LevelManager::Instance(), nullptr);
        EXPECT_FALSE(managerBefore);  // the old manager is gone too
#ifndef __EMSCRIPTEN__                // the wasm allocator hands the freed block to the new manager
        EXPECT_NE(LevelManager::Instance(), before);
#endif
        h.Step();
        EXPECT_EQ(h.settings().GetInt("Level"), 1);
        EXPECT_NE(Named(h.scene(), "Level1"), nullptr);
        EXPECT_TRUE(Shown("startMenu"));
        EXPECT_FALSE(PlayerController::Instance()->MIsStartLevel());
    }
}

// The shown number goes on past the last template while the stored template number wraps, and
// the command line's selection counts the same way.
TEST_F(LevelFlowTest, TheLevelNumberKeepsCountingPastTheLastTemplate) {
    const int count = h.assets().CountTemplates(LevelManager::kLevelFolder);
    h.settings().SetInt("Level", count - 1);
    h.settings().SetInt(LevelManager::kLevelNumberKey, count);
    Load();
    LevelManager::Instance()->NextLevel();
    h.Step();
    h.Step();
    EXPECT_EQ(h.settings().GetInt("Level"), 0);
    EXPECT_EQ(h.settings().GetInt(LevelManager::kLevelNumberKey), count + 1);
    ASSERT_NE(LevelManager::Instance(), nullptr);
    EXPECT_EQ(LevelManager::Instance()->levelNumber(), count + 1);
    // Past the templates the level is a generated one (game/levels), named by its number.
    EXPECT_NE(Named(h.scene(), "Level" + std::to_string(count + 1)), nullptr);
    auto* label = Named(h.scene(), "levelLabel")->GetComponent<engine::Text>();
    EXPECT_EQ(label->text(), "Level " + std::to_string(count + 1));

    struct Case {
        int shown, level;
    };
    for (Case c : {Case{1, 0}, Case{count, count - 1}, Case{count + 1, 0}, Case{2 * count + 3, 2}}) {
        LevelManager::SelectLevel(c.shown);
        EXPECT_EQ(h.settings().GetInt("Level"), c.level) << c.shown;
        Load();
        EXPECT_EQ(LevelManager::Instance()->levelNumber(), c.shown) << c.shown;
        const int root = c.shown > count ? c.shown : c.level;  // generated levels are named by their number
        EXPECT_NE(Named(h.scene(), "Level" + std::to_string(root)), nullptr) << c.shown;
    }
}

// A shown number that does not fit the stored template (a settings file from an older build)
// is set back to the template's own number.
TEST_F(LevelFlowTest, AShownNumberThatDoesNotFitTheTemplateStartsAgainFromIt) {
    for (int stale : {0, -4, 5}) {
        h.settings().SetInt("Level", 2);
        h.settings().SetInt(LevelManager::kLevelNumberKey, stale);
        Load();
        EXPECT_EQ(LevelManager::Instance()->levelNumber(), 3) << stale;
        EXPECT_EQ(h.settings().GetInt(LevelManager::kLevelNumberKey), 3) << stale;
    }
}

TEST_F(LevelFlowTest, TheBotTakesTheLevelsOwnSpeedWhenTheRaceStarts) {
    h.settings().SetInt("Level", 1);
    Load();
    ASSERT_NE(LevelTuning::Instance(), nullptr);
    auto* bot = BotController::Instance();
    const float before = bot->speed();
    ASSERT_NE(LevelTuning::Instance()->botSpeed(), before);
    LevelManager::Instance()->OnStartGameButton();
    EXPECT_FLOAT_EQ(bot->speed(), LevelTuning::Instance()->botSpeed());
    EXPECT_FLOAT_EQ(PlayerController::Instance()->MSpeed(), 1);
}

// A tap as short as a phone gives: pressed and released between two frames.
TEST_F(LevelFlowTest, AQuickTapOnStartStartsTheRace) {
    Load();
    engine::Vec2 centre = StartButtonCentre();
    h.PointerDown(centre);
    h.PointerUp();
    h.Step(2);
    EXPECT_FALSE(Shown("startMenu"));
    EXPECT_TRUE(PlayerController::Instance()->MIsStartLevel());
    EXPECT_TRUE(BotController::Instance()->MIsStartLevel());
}

TEST_F(LevelFlowTest, StartButtonHidesTheMenuAndStartsBothVehiclesInOneFrame) {
    Load();
    auto* player = PlayerController::Instance();
    auto* bot = BotController::Instance();
    EXPECT_FALSE(player->MIsStartLevel());
    EXPECT_FLOAT_EQ(player->MRotateSpeed(), 300);
    EXPECT_FLOAT_EQ(player->MSpeed(), 1);
    // Press and release on the start button, as a player would.
    engine::Vec2 centre = StartButtonCentre();
    h.PointerDown(centre);
    h.Step();
    h.PointerUp();
    h.Step();
    EXPECT_FALSE(Shown("startMenu"));
    EXPECT_TRUE(player->MIsStartLevel());
    EXPECT_TRUE(bot->MIsStartLevel());
}

TEST_F(LevelFlowTest, PlayerFirstShowsTheWinMenuAndStopsEverything) {
    Load();
    LevelManager::Instance()->OnStartGameButton();
    RaceThrough(PlayerController::Instance()->sceneObject());
    EXPECT_EQ(LevelManager::Instance()->result(), RaceResult::Win);
    EXPECT_TRUE(Shown("winMenu"));
    EXPECT_TRUE(Shown("WinConfetti"));
    EXPECT_FALSE(Shown("loseMenu"));
    EXPECT_FALSE(Shown("DrawPanel"));
    for (VehicleRig* v : {static_cast<VehicleRig*>(PlayerController::Instance()),
                          static_cast<VehicleRig*>(BotController::Instance())}) {
        EXPECT_FALSE(v->MIsStartLevel());
        EXPECT_FLOAT_EQ(v->MRotateSpeed(), 0);
    }
    // Stopped vehicles stay where they are.
    Vec3 p = PlayerController::Instance()->transform().position();
    Vec3 b = BotController::Instance()->transform().position();
    h.Step(10);
    EXPECT_EQ(PlayerController::Instance()->transform().position(), p);
    EXPECT_EQ(BotController::Instance()->transform().position(), b);
}

TEST_F(LevelFlowTest, BotFirstShowsOnlyTheLoseMenuAndTheSecondArrivalChangesNothing) {
    Load();
    LevelManager::Instance()->OnStartGameButton();
    RaceThrough(BotController::Instance()->sceneObject(), 2);  // two trigger colliders: places 1 and 2
    EXPECT_EQ(LevelManager::Instance()->result(), RaceResult::Lose);
    EXPECT_TRUE(Shown("loseMenu"));
    EXPECT_FALSE(Shown("winMenu"));
    EXPECT_FALSE(Shown("WinConfetti"));
    EXPECT_FALSE(Shown("DrawPanel"));
    // The player arriving later (places 3 and 4) changes nothing on screen.
    PlayerController::Instance()->SetMIsStartLevel(true);
    RaceThrough(PlayerController::Instance()->sceneObject(), 4);
    EXPECT_EQ(LevelManager::Instance()->result(), RaceResult::Lose);
    EXPECT_FALSE(Shown("winMenu"));
}

TEST_F(LevelFlowTest, OnlyVehicleTagsLeavingTheFinishAreCounted) {
    Load();
    for (const char* tag : {"obstacle", "ground", "PlayerX", "Untagged"}) {
        SceneObject* o = h.scene().CreateObject(std::string("Mover-") + tag);
        o->SetTag(tag);
        o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        o->AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
        RaceThroughWithoutCount(*o);
    }
    EXPECT_EQ(Finish::Instance()->position(), 0);
    EXPECT_EQ(LevelManager::Instance()->result(), RaceResult::None);
}

// The finish trigger of the levels reaches up past the start, so a vehicle's trigger box that
// shrinks above the line (a drill rebuild) does not slip out of it and count as an arrival.
TEST_F(LevelFlowTest, ATriggerBoxShrinkingAboveTheLineIsNoArrival) {
    Load();
    BotController* bot = BotController::Instance();
    Vec3 line = Finish::Instance()->transform().position();
    auto boxes = bot->sceneObject().GetComponents<engine::BoxCollider>();
    for (auto* b : boxes) b->SetSize(Vec3(3, 3, 1));
    bot->transform().SetPosition(Vec3(1.6f, line.y + 1.0f, 0));  // the big boxes reach below the line
    h.Step(3);
    for (auto* b : boxes) b->SetSize(Vec3(0.5f, 0.5f, 1));
    h.Step(3);
    EXPECT_EQ(Finish::Instance()->position(), 0);
    bot->transform().SetPosition(Vec3(1.6f, line.y - 2.0f, 0));
    h.Step();
    EXPECT_EQ(Finish::Instance()->position(), 2);  // both boxes crossed the line
}

TEST_F(LevelFlowTest, AReloadStartsCountingArrivalsAgain) {
    Load();
    LevelManager::Instance()->OnStartGameButton();
    RaceThrough(BotController::Instance()->sceneObject());
    LevelManager::Instance()->RestartLevel();
    h.Step(2);
    ASSERT_NE(Finish::Instance(), nullptr);
    EXPECT_EQ(Finish::Instance()->position(), 0);
    LevelManager::Instance()->OnStartGameButton();
    RaceThrough(PlayerController::Instance()->sceneObject());
    EXPECT_EQ(LevelManager::Instance()->result(), RaceResult::Win);
}

TEST_F(LevelFlowTest, NextLevelWithoutAnyTemplateStoresTheNumberPlusOne) {
    // A scene of its own, in an assets folder with no level templates at all.
    support::HarnessOptions o;
    o.dt = 0.02f;
    support::Harness empty(o);
    empty.WriteAsset("Scenes/Game.json",
                     R"({"objects": [{"id": "m", "components": [{"type": "LevelManager"}]}]})");
    ASSERT_TRUE(empty.LoadScene("Game"));
    // Asked before the first frame: that frame finds no Level4 template, reports broken content
    // and clears the scene, manager and all.
    empty.settings().SetInt("Level", 4);
    // Start-up found no template and cleared the scene: no manager is left to call.
    LevelManager::AdvanceStoredLevel();
    EXPECT_EQ(empty.settings().GetInt("Level"), 5);
}

TEST_F(LevelFlowTest, ASecondManagerDestroysItsOwnObject) {
    support::HarnessOptions o;
    support::Harness two(o);
    two.WriteAsset("Resources/Prefabs/Levels/Level0.json", R"({"id": "level"})");  // a level that loads
    two.WriteAsset("Scenes/Two.json", R"({"objects": [
        {"id": "a", "components": [{"type": "LevelManager"}, {"type": "CameraController"}]},
        {"id": "b", "components": [{"type": "LevelManager"}, {"type": "CameraController"}]}]})");
    ASSERT_TRUE(two.LoadScene("Two"));
    LevelManager* first = LevelManager::Instance();
    CameraController* firstCamera = CameraController::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sceneObject().name(), "a");
    EXPECT_EQ(firstCamera->sceneObject().name(), "a");
    two.Step();
    EXPECT_EQ(LevelManager::Instance(), first);
    EXPECT_EQ(CameraController::Instance(), firstCamera);
    EXPECT_EQ(Named(two.scene(), "b"), nullptr);
}

}  // namespace
