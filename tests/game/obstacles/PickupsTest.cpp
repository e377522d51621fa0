// Obstacles with hit points, turning obstacles and diamonds, with the real vehicles.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/physics/BoxCollider.h"
#include "game/GameSceneTest.h"
#include "game/GameTypes.h"
#include "game/level_flow/LevelManager.h"
#include "game/obstacles/DestructibleObstacle.h"
#include "game/obstacles/Diamond.h"
#include "game/obstacles/RotatedObstacle.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

// Sets a field the way a template does (the component has no setter for editor values).
template <class T>
void SetEditorValue(T& component, const char* field, const engine::Json& value) {
    // The field is found by its registered name, so a renamed field fails here at run time, not at
    // compile time. ASSERT_NE returns from this helper only: the calling test goes on with the old
    // value, though already marked as failed.
    const engine::FieldInfo* f = engine::TypeRegistry::Instance().Require<T>().FindField(field);
    ASSERT_NE(f, nullptr);
    engine::ReadContext ctx;
    f->ops->Read(f->In(&component), value, ctx);
}

class PickupsTest : public support::GameSceneTest {
protected:
    // A template instance far away from everything, so only the contacts a test makes happen.
    SceneObject* Place(const char* path, Vec3 at = Vec3(30, 30, 0)) {
        auto tpl = h.assets().LoadTemplate(path);
        EXPECT_NE(tpl, nullptr) << path;
        return h.scene().Instantiate(tpl->prototype(), at, engine::Quat(1, 0, 0, 0));
    }
    engine::Collider& BoxOf(VehicleRig& v) { return *v.sceneObject().GetComponent<engine::BoxCollider>(); }
};

// The contacts are made by calling OnContactBegin directly, so each knock must show at once, with
// no step in between. Points may reach zero without breaking: 5 points survive five hits (5 to 0)
// and the sixth shatters, while 0 points shatter on the first.
TEST_F(PickupsTest, HitsKnockTheVehicleBackAndTheHitThatTakesPointsBelowZeroShatters) {
    struct Case {
        int hp;
        int hitsSurvived;
    };
    for (Case c : {Case{0, 0}, Case{5, 5}}) {
        SceneObject* crate = Place("Prefabs/Obstacles/Crate");
        auto* obstacle = crate->GetComponent<DestructibleObstacle>();
        SetEditorValue(*obstacle, "m_hp", c.hp);
        // Zero makes the spin a marker: it must stay 0 through the survived hits and jump to 300
        // on the shattering one.
        player->SetMRotateSpeed(0);
        for (int hit = 1; hit <= c.hitsSurvived; ++hit) {
            float y = player->transform().position().y;
            int vib = h.engine().vibrations();
            obstacle->OnContactBegin(BoxOf(*player));
            EXPECT_NEAR(player->transform().position().y, y + 0.12f, 1e-5f) << c.hp << " hit " << hit;
            EXPECT_EQ(h.engine().vibrations(), vib + 1);
            EXPECT_TRUE(crate->activeSelf());
            EXPECT_FLOAT_EQ(player->MRotateSpeed(), 0);
        }
        float y = player->transform().position().y;
        obstacle->OnContactBegin(BoxOf(*player));  // the shattering hit
        EXPECT_NEAR(player->transform().position().y, y + 0.12f, 1e-5f);
        EXPECT_FALSE(crate->activeSelf()) << c.hp;
        EXPECT_FLOAT_EQ(player->MRotateSpeed(), 300);
        // Taken while the crate still exists, because the raw pointer must not be used after the
        // step. The reference turns false once the object is gone.
        engine::Ref<SceneObject> ref(crate);
        h.Step();
        EXPECT_FALSE(ref) << "the sliced obstacle is removed at the end of the frame";
    }
}

TEST_F(PickupsTest, ABotHitDoesNotVibrateAndItsShatteringRestoresTheBotsSpin) {
    SceneObject* crate = Place("Prefabs/Obstacles/Crate");  // 3 points: shatters on the 4th hit
    auto* obstacle = crate->GetComponent<DestructibleObstacle>();
    // Both spins start at 0, so the checks below show that only the vehicle that made the hit gets
    // its 300 back.
    bot->SetMRotateSpeed(0);
    player->SetMRotateSpeed(0);
    int vib = h.engine().vibrations();
    float y = bot->transform().position().y;
    // The points go 3, 2, 1, 0, -1, and the shattering hit knocks back like the others, so the bot
    // rises by 4 * 0.12 = 0.48.
    for (int i = 0; i < 4; ++i) obstacle->OnContactBegin(BoxOf(*bot));
    EXPECT_NEAR(bot->transform().position().y, y + 4 * 0.12f, 1e-4f);
    EXPECT_EQ(h.engine().vibrations(), vib);
    EXPECT_FALSE(crate->activeSelf());
    EXPECT_FLOAT_EQ(bot->MRotateSpeed(), 300);
    EXPECT_FLOAT_EQ(player->MRotateSpeed(), 0);
}

TEST_F(PickupsTest, OtherTagsDoNotHit) {
    SceneObject* crate = Place("Prefabs/Obstacles/Crate");
    auto* obstacle = crate->GetComponent<DestructibleObstacle>();
    SceneObject* other = h.scene().CreateObject("Other");
    other->SetTag("ground");
    auto* box = other->AddComponent<engine::BoxCollider>();
    // Ten contacts are well past the four that would shatter a crate with 3 points, so an hp still
    // at 3 shows that none of them counted.
    for (int i = 0; i < 10; ++i) obstacle->OnContactBegin(*box);
    EXPECT_EQ(obstacle->hp(), 3);
    EXPECT_TRUE(crate->activeSelf());
}

TEST_F(PickupsTest, ARacingVehicleBreaksThroughACrateInItsPath) {
    Vec3 p = player->transform().position();
    // Two units below the vehicle, which sinks once the race runs, so here the physics step makes
    // the contacts itself.
    SceneObject* crate = Place("Prefabs/Obstacles/Crate", p + Vec3(0, -2.0f, 0));
    engine::Ref<SceneObject> ref(crate);
    LevelManager::Instance()->OnStartGameButton();
    int frames = 0;
    // The reference is tested before activeSelf because a step may already have removed the crate.
    // The frame cap ends the loop if the vehicle never gets through.
    while (ref && ref->activeSelf() && frames < 1000) {
        h.Step();
        ++frames;
    }
    EXPECT_LT(frames, 1000);
    EXPECT_FALSE(ref && ref->activeSelf());
    // Knocked back by the hits: higher than free sinking would have taken it.
    EXPECT_GT(player->transform().position().y, p.y - frames * 0.02f + 0.2f);
    h.Step(30);
    EXPECT_FLOAT_EQ(player->MRotateSpeed(), 300);
}

TEST_F(PickupsTest, ARotatedObstacleTurnsAboutItsLocalZ) {
    SceneObject* o = h.scene().CreateObject("Spinner");
    o->AddComponent<RotatedObstacle>();  // 200 degrees per second
    h.Step();                            // starts
    engine::Quat before = o->transform().localRotation();
    h.Step();
    // Undoing the old rotation first leaves the turn in the obstacle's own frame. Its angle about
    // z is 2 * atan2(z, w), expected to be 200 * 0.02 = 4 degrees for one step, and x and y near
    // zero rule out any other axis.
    engine::Quat turn = glm::inverse(before) * o->transform().localRotation();
    EXPECT_NEAR(glm::degrees(2.0f * std::atan2(turn.z, turn.w)), 4.0f, 1e-3f);
    EXPECT_NEAR(turn.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turn.y, 0.0f, 1e-6f);
}

// The two waits bracket two separate timers: the speed is back from 1.1 to 1.0 by 0.76 s while the
// diamond is still active, and the diamond goes between 0.76 s and 1.02 s.
TEST_F(PickupsTest, ADiamondBoostsThePlayerAndIsGoneAfterASecond) {
    SceneObject* diamond = Place("Prefabs/Pickups/Diamond");
    h.Step();  // its start takes the player
    auto* d = diamond->GetComponent<Diamond>();
    player->SetMRotateSpeed(0);
    d->OnContactBegin(BoxOf(*player));
    EXPECT_FLOAT_EQ(player->MRotateSpeed(), 300);
    EXPECT_NEAR(player->MSpeed(), 1.1f, 1e-5f);
    h.Step(38);  // 0.76 s
    EXPECT_NEAR(player->MSpeed(), 1.0f, 1e-5f);
    EXPECT_TRUE(diamond->activeSelf());
    h.Step(13);  // 1.02 s
    EXPECT_FALSE(diamond->activeSelf());
}

TEST_F(PickupsTest, TheBotDoesNotCollectDiamonds) {
    SceneObject* diamond = Place("Prefabs/Pickups/Diamond");
    h.Step();
    diamond->GetComponent<Diamond>()->OnContactBegin(BoxOf(*bot));
    // 60 steps are 1.2 s, longer than the 1.02 s by which a diamond touched by the player has
    // gone.
    h.Step(60);
    EXPECT_TRUE(diamond->activeSelf());
}

TEST_F(PickupsTest, ATouchedDiamondDriftsTowardsTheVehicleOneUnitPerSecond) {
    // Read once and used for all the distances, so they hold only while the vehicle stands still;
    // this test does not start the race.
    Vec3 target = player->transform().position();
    // Half a unit is close enough for a real contact, yet far more than the 0.06 the diamond
    // drifts in the measured part, so it cannot overshoot the target and spoil the differences.
    SceneObject* diamond = Place("Prefabs/Pickups/Diamond", target + Vec3(0.5f, 0, 0));
    h.Step();
    auto* d = diamond->GetComponent<Diamond>();
    // The contact callbacks run inside a physics step: 0.02 s each.
    float before = glm::length(diamond->transform().position() - target);
    h.Step();  // the real contact: begin and stay of each of the vehicle's two trigger boxes
    float after = glm::length(diamond->transform().position() - target);
    EXPECT_NEAR(before - after, 2 * 0.02f, 1e-4f);
    // Called once, the stay moves it by one step's worth.
    before = after;
    // Made outside a step, yet still expected to move the diamond 1 * 0.02, so the frame time it
    // reads must be the same 0.02 s here.
    d->OnContactStay(BoxOf(*player));
    EXPECT_NEAR(before - glm::length(diamond->transform().position() - target), 0.02f, 1e-4f);
}

}  // namespace
