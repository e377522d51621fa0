// A won race is stored the moment it is decided: the game closed on the win screen goes on
// from the next level, NEXT only reloads, and RESTART replays the level just won.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/SceneObject.h"
#include "game/GameSceneTest.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/LevelManager.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"

using engine::SceneObject;
using engine::Vec3;
using support::Named;

namespace {

class WinKeptTest : public testing::Test {
protected:
    WinKeptTest() : h(support::GameAssets()) {}

    void LoadLevel(int level, int shown) {
        h.settings().SetInt(LevelManager::kLevelKey, level);
        h.settings().SetInt(LevelManager::kLevelNumberKey, shown);
        ASSERT_TRUE(h.LoadScene("Game"));
        h.Step();
    }
    // Starts the race and carries `vehicle` through the finish line.
    void Finishes(SceneObject& vehicle) {
        LevelManager::Instance()->OnStartGameButton();
        Finish* finish = Finish::Instance();
        ASSERT_NE(finish, nullptr);
        Vec3 p = finish->transform().position();
        vehicle.transform().SetPosition(Vec3(vehicle.transform().position().x, p.y + 0.9f, 0));
        for (int i = 0; i < 200 && finish->position() < 1; ++i) h.Step();
        ASSERT_GE(finish->position(), 1);
    }
    // What a later run would read: the settings file on disk.
    std::string FileOnDisk() {
        std::ifstream in(h.settingsPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Stored() { return h.settings().GetInt(LevelManager::kLevelKey, -1); }
    int StoredNumber() { return h.settings().GetInt(LevelManager::kLevelNumberKey, -1); }
    void Reload() { h.Step(2); }  // the reload happens at the end of the frame

    support::Harness h;
};

TEST_F(WinKeptTest, AWinStoresTheNextLevelAtOnceOnDiskAndNextOnlyReloads) {
    const int last = h.assets().CountTemplates(LevelManager::kLevelFolder) - 1;
    ASSERT_GE(last, 1);
    struct Case {
        int level, shown, next, nextShown;
    };
    for (Case c : {Case{0, 1, 1, 2}, Case{last, last + 1, 0, last + 2}}) {
        LoadLevel(c.level, c.shown);
        Finishes(PlayerController::Instance()->sceneObject());
        ASSERT_EQ(LevelManager::Instance()->result(), RaceResult::Win);
        EXPECT_EQ(Stored(), c.next) << c.level;
        EXPECT_EQ(StoredNumber(), c.nextShown) << c.level;
        // The file a closed and reopened game reads holds the win already.
        engine::SettingsStore reopened(h.settingsPath());
        EXPECT_EQ(reopened.GetInt(LevelManager::kLevelKey, -1), c.next) << FileOnDisk();
        EXPECT_EQ(reopened.GetInt(LevelManager::kLevelNumberKey, -1), c.nextShown) << FileOnDisk();
        // The scene still shows the level that was won.
        EXPECT_EQ(LevelManager::Instance()->level(), c.level);
        EXPECT_EQ(LevelManager::Instance()->levelNumber(), c.shown);

        LevelManager::Instance()->NextLevel();
        EXPECT_EQ(Stored(), c.next) << "NEXT advances no further";
        EXPECT_EQ(StoredNumber(), c.nextShown);
        Reload();
        EXPECT_EQ(LevelManager::Instance()->level(), c.next);
        EXPECT_EQ(LevelManager::Instance()->levelNumber(), c.nextShown);
        // Past the last template the next level is a generated one, named by its shown number.
        const int root = c.nextShown > last + 1 ? c.nextShown : c.next;
        EXPECT_NE(Named(h.scene(), "Level" + std::to_string(root)), nullptr);
    }
}

TEST_F(WinKeptTest, RestartOnTheWinScreenReplaysTheLevelJustWon) {
    LoadLevel(1, 2);
    Finishes(PlayerController::Instance()->sceneObject());
    ASSERT_EQ(Stored(), 2);
    LevelManager::Instance()->RestartLevel();
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(StoredNumber(), 2);
    Reload();
    EXPECT_EQ(LevelManager::Instance()->level(), 1);
    EXPECT_NE(Named(h.scene(), "Level1"), nullptr);
    // Won again: stored again, once.
    Finishes(PlayerController::Instance()->sceneObject());
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(StoredNumber(), 3);
}

TEST_F(WinKeptTest, ALossStoresNothingAndRetryPlaysTheSameLevel) {
    LoadLevel(1, 2);
    Finishes(BotController::Instance()->sceneObject());
    ASSERT_EQ(LevelManager::Instance()->result(), RaceResult::Lose);
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(StoredNumber(), 2);
    LevelManager::Instance()->OnRestartLevel();
    Reload();
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(LevelManager::Instance()->level(), 1);
}

}  // namespace
