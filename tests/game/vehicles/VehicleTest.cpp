// The two racing vehicles on the real game scene: start, motion, stop, contacts with
// obstacles and ground, boosts and the bot's drill changes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SpriteMask.h"
#include "game/GameSceneTest.h"
#include "game/GameTypes.h"
#include "game/level_flow/LevelManager.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/BotStrokes.h"
#include "game/vehicles/PlayerController.h"
#include "game/vehicles/VehicleTags.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

// The hub's turn about its local y axis, in degrees.
float HubAngle(VehicleRig& v) {
    // For a turn by angle a about y alone, the quaternion has y = sin(a / 2) and w = cos(a / 2),
    // so twice the arctangent of y over w gives a back. The result means nothing if the hub also
    // turns about another axis.
    engine::Transform* hub = v.sceneObject().transform().Find("Hub");
    if (!hub) {
        ADD_FAILURE() << "the vehicle has no Hub";
        return 0.0f;
    }
    engine::Quat q = hub->localRotation();
    return glm::degrees(2.0f * std::atan2(q.y, q.w));
}

class VehicleTest : public support::GameSceneTest {
protected:
    // A static obstacle block overlapping the vehicle's trigger volume.
    SceneObject* ObstacleAt(VehicleRig& v) {
        // The block reacts through its tag and its overlap with the vehicle. Creating it triggers
        // nothing yet: the contact begins on the next step.
        SceneObject* o = h.scene().CreateObject("Rock");
        o->SetTag("obstacle");
        o->transform().SetPosition(v.transform().position() + Vec3(0, -0.3f, 0));
        o->AddComponent<engine::BoxCollider>()->SetSize(Vec3(0.3f));
        return o;
    }
    SceneObject* Particle(VehicleRig& v) { return &v.transform().Find("Dust")->sceneObject(); }
};

TEST_F(VehicleTest, NothingMovesBeforeTheStart) {
    Vec3 p = player->transform().position(), b = bot->transform().position();
    // A spin other than zero is set on purpose, so that a hub standing still is due to the race
    // not having started.
    player->SetMRotateSpeed(500);
    h.Step(20);
    EXPECT_EQ(player->transform().position(), p);
    EXPECT_EQ(bot->transform().position(), b);
    EXPECT_NEAR(HubAngle(*player), 0.0f, 1e-4f);
    EXPECT_NEAR(HubAngle(*bot), 0.0f, 1e-4f);
}

TEST_F(VehicleTest, RacingSinksBySpeedAndTurnsTheHubBySpinEachFrame) {
    LevelManager::Instance()->OnStartGameButton();
    float y = player->transform().position().y;
    h.Step();
    // One step lasts 0.02 s, so at the starting speed of 1 unit per second the vehicle sinks 0.02
    // units.
    EXPECT_NEAR(player->transform().position().y, y - 0.02f, 1e-5f);
    EXPECT_NEAR(HubAngle(*player), 6.0f, 1e-3f);  // 300 degrees per second for 0.02 s
    EXPECT_EQ(player->transform().position().x, -1.6f);
}

TEST_F(VehicleTest, AfterTheStopASpinWriteLeavesTheHubStill) {
    LevelManager::Instance()->OnStartGameButton();
    h.Step(3);
    player->SetMRotateSpeed(0);
    player->SetMIsStartLevel(false);
    float angle = HubAngle(*player);
    Vec3 p = player->transform().position();
    // This is the same value the end of an obstacle contact writes back. Such a late write must
    // not set the hub turning again once the race is over.
    player->SetMRotateSpeed(VehicleRig::kRestoredRotateSpeed);
    h.Step(10);
    EXPECT_NEAR(HubAngle(*player), angle, 1e-4f);
    EXPECT_EQ(player->transform().position(), p);
}

TEST_F(VehicleTest, PlayerObstacleContactStopsTheSpinVibratesAndRestoresAFixed300) {
    player->SetMRotateSpeed(500);  // the value written back is 300, never the editor's
    int before = h.engine().vibrations();
    SceneObject* rock = ObstacleAt(*player);
    h.Step();  // contact begins
    EXPECT_FLOAT_EQ(player->MRotateSpeed(), 0);
    int afterBegin = h.engine().vibrations();
    EXPECT_GT(afterBegin, before);
    h.Step(3);  // it lasts: one vibration a step for each of the vehicle's two trigger boxes
    EXPECT_EQ(h.engine().vibrations(), afterBegin + 3 * 2);
    // The dust is switched off by hand because the player's own obstacle contact leaves it on;
    // otherwise the last check would pass without the contact's end doing anything.
    Particle(*player)->SetActive(false);
    rock->transform().SetPosition(Vec3(20, 20, 0));
    h.Step();  // contact ends
    EXPECT_FLOAT_EQ(player->MRotateSpeed(), 300);
    EXPECT_TRUE(Particle(*player)->activeSelf());
}

TEST_F(VehicleTest, BotObstacleContactSwitchesTheDustOffWhileItLasts) {
    bot->SetMRotateSpeed(500);
    SceneObject* rock = ObstacleAt(*bot);
    // Two steps are needed because the bot ignores the beginning of a contact and reacts while it
    // lasts, which is first reported on the second step.
    h.Step(2);
    EXPECT_FLOAT_EQ(bot->MRotateSpeed(), 0);
    EXPECT_FALSE(Particle(*bot)->activeSelf());
    rock->transform().SetPosition(Vec3(20, 20, 0));
    h.Step();
    EXPECT_FLOAT_EQ(bot->MRotateSpeed(), 300);
    EXPECT_TRUE(Particle(*bot)->activeSelf());
}

TEST_F(VehicleTest, TouchingGroundShowsTheCellAsDug) {
    LevelManager::Instance()->OnStartGameButton();
    h.Step(60);  // both vehicles sink 1.2 units into the ground
    for (VehicleRig* v : {static_cast<VehicleRig*>(player), static_cast<VehicleRig*>(bot)}) {
        auto* box = v->sceneObject().GetComponent<engine::BoxCollider>();
        engine::Bounds volume = box->bounds();
        int dug = 0, untouchedInside = 0;
        for (auto* mask : h.scene().FindComponents<engine::SpriteMask>()) {
            // A cell counts when its centre lies in the box, and its enabled mask marks it as dug.
            // Cells that the box merely touches at the edge are left out of both counts.
            bool inside = volume.Contains(mask->transform().position());
            if (inside) (mask->enabled() ? dug : untouchedInside)++;
        }
        EXPECT_GT(dug, 0) << v->name();
        EXPECT_EQ(untouchedInside, 0) << v->name();
        EXPECT_TRUE(Particle(*v)->activeSelf()) << v->name();
    }
}

TEST_F(VehicleTest, BoostsAddUpAndEachIsTakenBackAfterThreeQuartersOfASecond) {
    auto* starter = LevelManager::Instance();
    starter->StartRoutine(player->SpeedUp(0.1f));
    // The speed has risen before any step is run, so starting the routine carries it up to its
    // first wait at once.
    EXPECT_NEAR(player->MSpeed(), 1.1f, 1e-5f);
    h.Step(25);  // 0.5 s
    starter->StartRoutine(player->SpeedUp(0.1f));
    EXPECT_NEAR(player->MSpeed(), 1.2f, 1e-5f);
    h.Step(13);  // 0.76 s: the first boost is over
    // The first boost ends at 0.75 s and takes back its own 0.1, not the whole surplus: 1.2
    // becomes 1.1. The second began at 0.5 s and so lasts until 1.25 s.
    EXPECT_NEAR(player->MSpeed(), 1.1f, 1e-5f);
    h.Step(25);  // 1.26 s: both over
    EXPECT_NEAR(player->MSpeed(), 1.0f, 1e-5f);
}

TEST_F(VehicleTest, ABoostWhoseStarterIsSwitchedOffIsNeverTakenBack) {
    SceneObject* diamond = h.scene().CreateObject("Diamond");
    auto* starter = diamond->AddComponent<engine::BoxCollider>();
    starter->StartRoutine(player->SpeedUp(0.1f));
    // The routine belongs to the component that started it, so switching that object off ends it
    // during its wait and the step that lowers the speed never runs. The 60 steps make 1.2 s, well
    // past the 0.75 s of a boost.
    diamond->SetActive(false);
    h.Step(60);
    EXPECT_NEAR(player->MSpeed(), 1.1f, 1e-5f);
}

TEST_F(VehicleTest, BotRebuildsItsDrillsOnTheFirstRacingFrameAndEveryOneAndAHalfSeconds) {
    auto drillMesh = [&] { return bot->drills()[0]->GetComponent<engine::MeshFilter>()->sharedMesh(); };
    h.Step(5);
    EXPECT_EQ(drillMesh(), nullptr);  // waiting: no drill change
    LevelManager::Instance()->OnStartGameButton();
    h.Step();
    auto first = drillMesh();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(bot->isCanChangeDrill());
    int changes = 1;
    // Holding the current mesh here matters: the drill builder rewrites a mesh that the drills
    // alone hold, and the pointer comparison below would not notice that. With this reference a
    // rebuild has to bring a new mesh.
    auto last = first;
    int lastChangeFrame = 0;
    for (int frame = 1; frame <= 200; ++frame) {  // 4 s
        h.Step();
        if (drillMesh() != last) {
            last = drillMesh();
            // At 0.02 s a frame, 75 frames are 1.5 s. The 200 frames cover 4 s, so the fourth
            // change, due at about 4.5 s, falls outside.
            EXPECT_GE(frame - lastChangeFrame, 75) << "changes at least 1.5 s apart";
            lastChangeFrame = frame;
            ++changes;
        }
    }
    EXPECT_EQ(changes, 3);  // at 0, about 1.5 and about 3 s
    // The built-in strokes keep their pixel values.
    ASSERT_EQ(bot->botLines().size(), 2u);
    // The drill builder normalises the stroke it is given in place, so these checks would fail if
    // the bot handed over its stored lines instead of copies.
    EXPECT_EQ(bot->botLines()[0].front(), BotStrokes::kStroke0.front());
    EXPECT_EQ(bot->botLines()[1].back(), BotStrokes::kStroke1.back());
    EXPECT_EQ(bot->botLines()[0].size(), 31u);
}

TEST_F(VehicleTest, ASecondPlayerVehicleDestroysItsOwnObject) {
    auto tpl = h.assets().LoadTemplate("Prefabs/Vehicles/Player");
    ASSERT_NE(tpl, nullptr);
    SceneObject* second = h.scene().Instantiate(tpl->prototype(), Vec3(5, 0, 0), engine::Quat(1, 0, 0, 0));
    // A reference that turns false once its object is destroyed, so the result can be tested after
    // the step without touching a dead pointer.
    engine::Ref<SceneObject> ref(second);
    EXPECT_EQ(PlayerController::Instance(), player);
    h.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(PlayerController::Instance(), player);
}

// What the player's vehicle and the bot do differently at obstacles and ground, contact by
// contact (the handlers called directly, with colliders away from both vehicles).
TEST_F(VehicleTest, EachVehicleMeetsObstaclesAndGroundByItsOwnRules) {
    struct Row {
        const char* name;
        VehicleRig* vehicle;
        bool stopsOnBegin, vibrates, dustOff, digsOnBegin;
    };
    // The player stops spinning, vibrates and digs as soon as a contact begins. The bot does
    // nothing until the contact lasts, and it alone switches its dust off at an obstacle.
    for (const Row& row :
         {Row{"player", player, true, true, false, true}, Row{"bot", bot, false, false, true, false}}) {
        SCOPED_TRACE(row.name);
        VehicleRig& v = *row.vehicle;
        SceneObject* rock = h.scene().CreateObject("Rock");
        rock->SetTag("obstacle");
        rock->transform().SetPosition(Vec3(50, 50, 0));
        auto* rockBox = rock->AddComponent<engine::BoxCollider>();
        SceneObject* cell = h.scene().CreateObject("Cell");
        cell->SetTag("ground");
        cell->transform().SetPosition(Vec3(-50, 50, 0));
        auto* cellBox = cell->AddComponent<engine::BoxCollider>();
        auto* mask = cell->AddComponent<engine::SpriteMask>();
        // A disabled mask stands for ground not yet dug, so finding it enabled later shows that a
        // contact did it.
        mask->SetEnabled(false);

        v.SetMRotateSpeed(500);
        Particle(v)->SetActive(true);
        const int before = h.engine().vibrations();
        v.OnContactBegin(*rockBox);
        EXPECT_FLOAT_EQ(v.MRotateSpeed(), row.stopsOnBegin ? 0.0f : 500.0f);
        v.OnContactStay(*rockBox);
        EXPECT_FLOAT_EQ(v.MRotateSpeed(), 0.0f);
        // The player vibrates once for the beginning and once for the lasting contact. Each
        // handler is called a single time here, so the count is not doubled by the vehicle's two
        // trigger boxes.
        EXPECT_EQ(h.engine().vibrations() - before, row.vibrates ? 2 : 0);
        EXPECT_EQ(Particle(v)->activeSelf(), !row.dustOff);
        v.OnContactEnd(*rockBox);
        EXPECT_FLOAT_EQ(v.MRotateSpeed(), VehicleRig::kRestoredRotateSpeed);
        EXPECT_TRUE(Particle(v)->activeSelf());

        // Switched off again so that the checks below show the ground contact itself bringing the
        // dust back.
        Particle(v)->SetActive(false);
        v.OnContactBegin(*cellBox);
        EXPECT_EQ(mask->enabled(), row.digsOnBegin);
        EXPECT_EQ(Particle(v)->activeSelf(), row.digsOnBegin);
        v.OnContactStay(*cellBox);
        EXPECT_TRUE(mask->enabled());
        EXPECT_TRUE(Particle(v)->activeSelf());
    }
}

// Both vehicles list the shared fields, each in its own order, with the bot's own two between.
TEST(VehicleTypeTest, EachVehicleListsItsFieldsInItsOwnOrder) {
    // The types have to be registered before they can be looked up by name.
    RegisterGameTypes();
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"PlayerController",
         {"m_drills", "m_drillSpawnCentre", "m_maskSpawn", "m_particle", "m_rotateSpeed", "m_speed",
          "m_isStartLevel"}},
        {"BotController",
         {"m_drills", "m_drillSpawnCentre", "m_rotateSpeed", "m_maskSpawn", "m_particle", "m_speed",
          "m_botLines", "m_isCanChangeDrill", "m_isStartLevel"}},
    };
    for (const auto& [type, expected] : rows) {
        const engine::TypeInfo* t = engine::TypeRegistry::Instance().Find(type);
        ASSERT_NE(t, nullptr) << type;
        std::vector<std::string> names;
        for (const engine::FieldInfo& f : t->fields) names.push_back(f.name);
        // Whole lists are compared, so a field that is moved, added or dropped fails the test, not
        // just a renamed one.
        EXPECT_EQ(names, expected) << type;
    }
}

// Contacts compare tags exactly; the race result looks for "Player" in the tag.
TEST(VehicleTagsTest, ContactsCompareExactlyAndTheResultLooksForPlayer) {
    struct Row {
        const char* tag;
        bool player, vehicle, arrivesAsPlayer;
    };
    // "PlayerGhost" shows the difference: it is no player or vehicle on contact, yet it arrives as
    // the player because its tag contains "Player". Case counts as well, so "player" matches
    // nowhere.
    for (const Row& r : {Row{"Player", true, true, true}, Row{"Bot", false, true, false},
                         Row{"PlayerGhost", false, false, true}, Row{"player", false, false, false},
                         Row{"ground", false, false, false}, Row{"", false, false, false}}) {
        SCOPED_TRACE(r.tag);
        EXPECT_EQ(IsPlayerTag(r.tag), r.player);
        EXPECT_EQ(IsVehicleTag(r.tag), r.vehicle);
        EXPECT_EQ(ArrivesAsPlayer(r.tag), r.arrivesAsPlayer);
    }
}

}  // namespace
