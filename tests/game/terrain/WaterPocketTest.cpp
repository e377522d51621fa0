// The water pocket: vehicles passing through drain a channel each, joined from step to step;
// nothing else drains it; and the level that holds one drains it in a real race.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "game/GameSceneTest.h"
#include "game/GameTypes.h"
#include "game/level_flow/LevelManager.h"
#include "game/obstacles/Box.h"
#include "game/obstacles/DestructibleObstacle.h"
#include "game/terrain/WaterPocket.h"
#include "game/vehicles/PlayerController.h"
#include "support/Harness.h"

using engine::Color32;
using engine::SceneObject;
using engine::Vec3;

namespace {

using Pixel = std::pair<int, int>;

support::HarnessOptions Options() {
    RegisterGameTypes();
    support::HarnessOptions o;
    o.dt = 0.02f;  // one physics step a frame
    return o;
}

// A pocket 4 x 2 units at the origin whose mask is 40 x 20 pixels (10 a unit, brush radius 2),
// and three movers with trigger volumes: the player's and the bot's vehicles and a rock.
class WaterPocketTest : public testing::Test {
protected:
    WaterPocketTest() : h(Options()) {
        h.WriteAsset("Scenes/Pocket.json", R"({"objects": [
            {"id": "water", "name": "Water", "scale": [4, 2, 1], "components": [
                {"type": "MeshFilter"}, {"type": "MeshRenderer"},
                {"type": "BoxCollider", "fields": {"m_isTrigger": true, "m_size": [1, 1, 4]}},
                {"type": "SpriteCleaner", "fields": {
                    "_meshRenderer": {"ref": "water", "component": "MeshRenderer"}, "_cleanRadius": 2}},
                {"type": "WaterPocket", "fields": {"m_cleaner": {"ref": "water", "component": "SpriteCleaner"}}}]},
            {"id": "player", "name": "PlayerMover", "tag": "Player", "position": [-1, 5, 0], "components": [
                {"type": "Rigidbody", "fields": {"m_isKinematic": true, "m_useGravity": false}},
                {"type": "BoxCollider", "fields": {"m_isTrigger": true, "m_size": [0.2, 0.2, 0.2]}}]},
            {"id": "bot", "name": "BotMover", "tag": "Bot", "position": [1, 5, 0], "components": [
                {"type": "Rigidbody", "fields": {"m_isKinematic": true, "m_useGravity": false}},
                {"type": "BoxCollider", "fields": {"m_isTrigger": true, "m_size": [0.2, 0.2, 0.2]}}]},
            {"id": "rock", "name": "RockMover", "tag": "obstacle", "position": [0, 5, 0], "components": [
                {"type": "Rigidbody", "fields": {"m_isKinematic": true, "m_useGravity": false}},
                {"type": "BoxCollider", "fields": {"m_isTrigger": true, "m_size": [0.2, 0.2, 0.2]}}]}]})");
        EXPECT_TRUE(h.LoadScene("Pocket"));
        pocket = h.scene().FindComponent<WaterPocket>();
        auto material = std::make_shared<engine::Material>();
        material->SetMainTexture(std::make_shared<engine::Texture2D>(40, 20));
        h.scene().FindComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        cleaner = h.scene().FindComponent<SpriteCleaner>();
        h.Step();  // the pocket's first frame sets the cleaner up
    }
    SceneObject* Mover(const char* name) { return support::Named(h.scene(), name); }
    // Moves every named mover down from y = 1.5 to y = -1.5 in steps of `dy` (5 mask rows for 0.5).
    void SinkThrough(std::initializer_list<const char*> names, float dy) {
        const int steps = static_cast<int>(std::lround(3.0f / dy));
        for (int i = 0; i <= steps; ++i) {
            const float y = 1.5f - static_cast<float>(i) * dy;
            for (const char* n : names) {
                SceneObject* o = Mover(n);
                o->transform().SetPosition({o->transform().position().x, y, 0});
            }
            h.Step();
        }
        for (const char* n : names)
            Mover(n)->transform().SetPosition({Mover(n)->transform().position().x, 5, 0});
        h.Step();
    }
    std::set<Pixel> Drained() const {
        std::set<Pixel> out;
        const auto& tex = *cleaner->maskTexture();
        for (int y = 0; y < tex.height(); ++y)
            for (int x = 0; x < tex.width(); ++x)
                if (tex.GetPixel32(x, y) == Color32::From(engine::Color(0, 0, 0, 1))) out.insert({x, y});
        return out;
    }

    support::Harness h;
    WaterPocket* pocket = nullptr;
    SpriteCleaner* cleaner = nullptr;
};

TEST_F(WaterPocketTest, StartsFullWithTheCleanersMaskOnTheMaterial) {
    ASSERT_NE(cleaner->maskTexture(), nullptr);
    EXPECT_EQ(cleaner->maskWidth(), 40);
    EXPECT_EQ(pocket->WaterLeftPercent(), 100.0f);
    EXPECT_TRUE(Drained().empty());
}

TEST_F(WaterPocketTest, EachVehicleDrainsOneUnbrokenChannelUnderItsPath) {
    // Steps of 5 rows with a brush 4 rows high: only strokes joined from step to step leave no gap.
    SinkThrough({"PlayerMover", "BotMover"}, 0.5f);
    std::set<Pixel> drained = Drained();
    ASSERT_FALSE(drained.empty());
    for (int y = 0; y < 20; ++y) {
        EXPECT_TRUE(drained.count({10, y})) << "the player's channel (column 10) has a gap at row " << y;
        EXPECT_TRUE(drained.count({30, y})) << "the bot's channel (column 30) has a gap at row " << y;
    }
    for (auto [x, y] : drained)
        EXPECT_TRUE((x >= 8 && x <= 11) || (x >= 28 && x <= 31))
            << "pixel (" << x << ", " << y << ") is off both paths: the two vehicles' strokes were joined";
    EXPECT_NEAR(pocket->WaterLeftPercent(), 100.0f * (800 - static_cast<float>(drained.size())) / 800.0f,
                1e-3f);
}

TEST_F(WaterPocketTest, OnlyVehiclesDrainIt) {
    SinkThrough({"RockMover"}, 0.1f);
    EXPECT_TRUE(Drained().empty());
    EXPECT_EQ(pocket->WaterLeftPercent(), 100.0f);
}

TEST_F(WaterPocketTest, AVehicleThatLeavesAndComesBackStartsANewStroke) {
    SinkThrough({"PlayerMover"}, 0.5f);
    const size_t first = Drained().size();
    // Back in at another column: a new dab there, not a segment from the end of the first channel.
    Mover("PlayerMover")->transform().SetPosition({1.5f, 0.0f, 0});
    h.Step();
    std::set<Pixel> drained = Drained();
    EXPECT_GT(drained.size(), first);
    for (auto [x, y] : drained) EXPECT_TRUE(x <= 11 || x >= 33) << "(" << x << ", " << y << ")";
}

// Level 8 (Level7) has a pocket across both lanes: a race drains it where the vehicles pass.
TEST(WaterPocketLevelTest, TheRaceDrainsThePocketOfItsLevel) {
    support::Harness h(support::GameAssets());
    h.settings().SetInt("Level", 7);
    ASSERT_TRUE(h.LoadScene("Game"));
    h.Step();
    WaterPocket* pocket = h.scene().FindComponent<WaterPocket>();
    ASSERT_NE(pocket, nullptr) << "level 7 holds a water pocket";
    EXPECT_FLOAT_EQ(pocket->WaterLeftPercent(), 100.0f);  // 4608 pixels: 100 within rounding
    // The crate template carries the Box marker (the levels' crates are its instances).
    auto crate = h.assets().LoadTemplate("Prefabs/Obstacles/Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(crate->prototype().GetComponent<Box>(), nullptr);
    EXPECT_NE(crate->prototype().GetComponent<DestructibleObstacle>(), nullptr);

    LevelManager::Instance()->OnStartGameButton();
    PlayerController* player = PlayerController::Instance();
    const float below = pocket->transform().position().y - 1.5f;
    for (int i = 0; i < 3000 && player->transform().position().y > below; ++i) h.Step();
    ASSERT_LE(player->transform().position().y, below) << "the player's vehicle never passed the pocket";
    EXPECT_LT(pocket->WaterLeftPercent(), 100.0f);
    EXPECT_GT(pocket->WaterLeftPercent(), 0.0f) << "only the vehicles' channels are drained";
}

}  // namespace
