#pragma once
// Fixtures for tests that run the real game scene and templates from assets/.
#include <gtest/gtest.h>

#include <string>

#include "game/GameTypes.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"
#include "support/Harness.h"

namespace support {

// The game's own assets, with one physics step per frame.
inline HarnessOptions GameAssets() {
    RegisterGameTypes();
    HarnessOptions o;
    o.assetsDir = DEEPLINE_SOURCE_ASSETS;
    o.dt = 0.02f;
    return o;
}

// Finds an object by name, active or not.
inline engine::SceneObject* Named(engine::Scene& s, const std::string& name) {
    for (auto& o : s.objects())
        if (!o->destroyed() && o->name() == name) return o.get();
    return nullptr;
}

// The game scene loaded and started, with both vehicles at hand.
class GameSceneTest : public testing::Test {
protected:
    GameSceneTest() : h(GameAssets()) {
        EXPECT_TRUE(h.LoadScene("Game"));
        h.Step();
        player = PlayerController::Instance();
        bot = BotController::Instance();
    }

    Harness h;
    PlayerController* player = nullptr;
    BotController* bot = nullptr;
};

}  // namespace support
