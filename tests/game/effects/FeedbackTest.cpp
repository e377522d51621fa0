// What the player hears and sees for what they cause, in the real game scene: the diamond's
// chime and trail, the digging loop following the digging, a crate's hits and its break, sparks
// at a stopped drill, and the sound switch kept across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "game/GameSceneTest.h"
#include "game/effects/CrateFeedback.h"
#include "game/effects/MuteButton.h"
#include "game/effects/PickupFeedback.h"
#include "game/effects/VehicleFeedback.h"
#include "game/level_flow/LevelManager.h"
#include "game/obstacles/DestructibleObstacle.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

class FeedbackTest : public support::GameSceneTest {
protected:
    SceneObject* Place(const char* path, Vec3 at) {
        auto tpl = h.assets().LoadTemplate(path);
        EXPECT_NE(tpl, nullptr) << path;
        return h.scene().Instantiate(tpl->prototype(), at, engine::Quat(1, 0, 0, 0));
    }
    // Where the player's trigger boxes are.
    Vec3 PlayerBox() {
        auto* box = player->sceneObject().GetComponent<engine::BoxCollider>();
        return player->transform().position() + box->center();
    }
    // Voices now playing the clip of `asset`.
    int Playing(const std::string& asset) {
        const auto& v = h.engine().audio().voices();
        return static_cast<int>(std::count_if(v.begin(), v.end(), [&](const engine::AudioSystem::Voice& x) {
            return x.clip && x.clip->assetPath() == asset;
        }));
    }
    float DigGain() {
        auto* feel = player->sceneObject().GetComponent<VehicleFeedback>();
        return feel ? h.engine().audio().AudibleGain(feel->digVoice()) : -1.0f;
    }
    bool Active(const char* name) {
        SceneObject* o = support::Named(h.scene(), name);
        return o && o->activeInHierarchy();
    }
};

}  // namespace

TEST_F(FeedbackTest, ADiamondTakenPlaysItsChimeInThatFrameAndStartsTheTrail) {
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Playing("Sounds/Diamond"), 0);
    Place("Prefabs/Pickups/Diamond", PlayerBox());
    h.Step();  // one frame: one physics step, whose contact takes the diamond
    EXPECT_EQ(Playing("Sounds/Diamond"), 1);
    engine::Transform* trailAt = player->transform().Find("Trail");
    ASSERT_NE(trailAt, nullptr);
    SceneObject* trail = &trailAt->sceneObject();
    h.Step();
    EXPECT_TRUE(trail->activeSelf()) << "the boost trail";
    h.StepSeconds(2.0f);
    EXPECT_FALSE(trail->activeSelf()) << "gone with the boost, once its last puffs faded";
    EXPECT_EQ(Playing("Sounds/Diamond"), 0) << "the chime is short";
}

TEST_F(FeedbackTest, DiamondsTakenTogetherShareOneChimeAndOnePop) {
    ASSERT_NE(player, nullptr);
    // A row swept in one step, as a wide drill does, then one more a second later.
    std::vector<PickupFeedback*> row;
    for (float dx : {-0.3f, 0.0f, 0.3f})
        row.push_back(
            Place("Prefabs/Pickups/Diamond", PlayerBox() + Vec3(dx, 0, 0))->GetComponent<PickupFeedback>());
    h.Step();
    EXPECT_EQ(Playing("Sounds/Diamond"), 1);
    int cues = 0;
    for (PickupFeedback* d : row) {
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->taken()) << "every diamond of the row is taken";
        cues += d->showsCue();
    }
    EXPECT_EQ(cues, 1);
    h.StepSeconds(1.0f);
    auto* later = Place("Prefabs/Pickups/Diamond", PlayerBox())->GetComponent<PickupFeedback>();
    h.Step();
    EXPECT_TRUE(later->showsCue()) << "a diamond taken on its own has its own chime and pop";
    EXPECT_EQ(Playing("Sounds/Diamond"), 1);
}

TEST_F(FeedbackTest, DiamondsTakenOneAfterAnotherShowOnePopAtATime) {
    ASSERT_NE(player, nullptr);
    // A column of diamonds half a second apart: each pop lasts longer than that, and only the
    // newest one shows, so the "+speed"s never stack.
    auto* first = Place("Prefabs/Pickups/Diamond", PlayerBox())->GetComponent<PickupFeedback>();
    h.Step();
    ASSERT_TRUE(first->showsPop());
    h.StepSeconds(0.5f);
    ASSERT_TRUE(first->showsPop()) << "still young enough to show on its own";
    auto* second = Place("Prefabs/Pickups/Diamond", PlayerBox())->GetComponent<PickupFeedback>();
    h.Step();
    EXPECT_TRUE(second->showsCue());
    EXPECT_TRUE(second->showsPop());
    EXPECT_FALSE(first->showsPop()) << "the newer pop takes over";
    h.StepSeconds(PickupFeedback::kPopSeconds);
    EXPECT_FALSE(second->showsPop()) << "a pop ends after its time";
}

TEST_F(FeedbackTest, APopBakesNoGlyphAtlasWhileItGrows) {
    ASSERT_NE(player, nullptr);
    // A diamond in the level, not yet taken: its first frame has the pop's atlases ready, so
    // the pop growing through its sizes mid-race bakes none.
    auto* d = Place("Prefabs/Pickups/Diamond", PlayerBox() + Vec3(0, -6, 0))->GetComponent<PickupFeedback>();
    h.Step(2);
    const uint64_t before = engine::FontCache::Instance().atlasesBaked();
    d->transform().SetPosition(PlayerBox());
    h.Step();
    ASSERT_TRUE(d->showsPop());
    h.Step(20);
    EXPECT_EQ(engine::FontCache::Instance().atlasesBaked(), before);
}

TEST_F(FeedbackTest, TheDiggingLoopFollowsHowMuchTheVehicleDigs) {
    ASSERT_NE(player, nullptr);
    h.Step(5);
    EXPECT_FLOAT_EQ(DigGain(), 0.0f) << "silent before the race";
    EXPECT_EQ(Playing("Sounds/Dig"), 1) << "one loop, the player's only";
    LevelManager::Instance()->OnStartGameButton();
    h.StepSeconds(1.0f);
    float digging = DigGain();
    EXPECT_GT(digging, 0.05f) << "sinking through fresh ground";
    // Held still (as at a rock), nothing new is dug: the loop dies away.
    player->SetMIsStartLevel(false);
    h.StepSeconds(1.0f);
    EXPECT_LT(DigGain(), digging * 0.1f);
}

TEST_F(FeedbackTest, CrateHitsFlashCrackAndThudAndTheBreakingHitShatters) {
    ASSERT_NE(player, nullptr);
    SceneObject* crate = Place("Prefabs/Obstacles/Crate", Vec3(30, 30, 0));  // 3 points: breaks on hit 4
    auto* feel = crate->GetComponent<CrateFeedback>();
    ASSERT_NE(feel, nullptr);
    SceneObject* cracks = &crate->transform().Find("Cracks")->sceneObject();
    SceneObject* flash = &crate->transform().Find("Flash")->sceneObject();
    EXPECT_FALSE(cracks->activeSelf());
    // The vehicle's two trigger boxes hit the crate twice each time it arrives.
    crate->transform().SetPosition(PlayerBox());
    h.Step();
    EXPECT_EQ(feel->hits(), 2);
    EXPECT_GE(Playing("Sounds/CrateHit"), 1);
    EXPECT_TRUE(flash->activeSelf());
    ASSERT_TRUE(cracks->activeSelf());
    EXPECT_EQ(cracks->GetComponent<engine::SpriteRenderer>()->sprite()->assetPath(), "Textures/Cracks2")
        << "the second stage of cracks after two hits";
    h.StepSeconds(0.5f);
    EXPECT_FALSE(flash->activeSelf()) << "the flash is short";
    EXPECT_EQ(Playing("Sounds/Shatter"), 0);

    crate->transform().SetPosition(Vec3(30, 30, 0));
    h.Step();
    EXPECT_EQ(feel->hits(), 2);
    // The breaking hit destroys the crate at the end of its frame: held by a Ref from here on.
    engine::Ref<SceneObject> crateLeft(crate);
    crate->transform().SetPosition(PlayerBox());
    h.Step();
    EXPECT_EQ(Playing("Sounds/Shatter"), 1) << "the fourth hit breaks it";
    EXPECT_EQ(crateLeft.get(), nullptr) << "the broken crate is gone";
    EXPECT_NE(support::Named(h.scene(), "Burst"), nullptr) << "splinters outlast the crate";
}

TEST_F(FeedbackTest, SparksFlyOnlyWhileAnObstacleHoldsTheDrill) {
    ASSERT_NE(player, nullptr);
    LevelManager::Instance()->OnStartGameButton();
    h.Step();
    SceneObject* sparks = &player->sceneObject().transform().Find("Sparks")->sceneObject();
    EXPECT_FALSE(sparks->activeSelf());
    SceneObject* rock = Place("Prefabs/Obstacles/Rock", PlayerBox());
    h.Step(3);
    EXPECT_TRUE(sparks->activeSelf());
    rock->transform().SetPosition(Vec3(30, 30, 0));
    h.Step(3);
    EXPECT_FALSE(sparks->activeSelf());
}

TEST_F(FeedbackTest, MuteSilencesEverythingAndIsRememberedAfterARestart) {
    ASSERT_NE(player, nullptr);
    auto* mute = support::Named(h.scene(), "MuteButton")->GetComponent<MuteButton>();
    ASSERT_NE(mute, nullptr);
    EXPECT_FALSE(h.engine().audio().muted());
    mute->ToggleMute();
    EXPECT_TRUE(h.engine().audio().muted());
    EXPECT_EQ(h.settings().GetInt(MuteButton::kMutedKey), 1);
    Place("Prefabs/Pickups/Diamond", PlayerBox());
    h.Step();
    ASSERT_EQ(Playing("Sounds/Diamond"), 1);
    for (const auto& v : h.engine().audio().voices()) EXPECT_EQ(h.engine().audio().AudibleGain(v.id), 0.0f);

    // A new run of the game on the same settings file starts muted.
    engine::EngineOptions o;
    o.assetsDir = DEEPLINE_SOURCE_ASSETS;
    o.settingsPath = h.settingsPath();
    {
        engine::Engine again(o);
        ASSERT_TRUE(again.LoadSceneNow("Game"));
        EXPECT_TRUE(again.audio().muted());
        SceneObject* label = support::Named(again.scene(), "MuteLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "SOUND OFF");
        support::Named(again.scene(), "MuteButton")->GetComponent<MuteButton>()->ToggleMute();
        EXPECT_FALSE(again.audio().muted());
    }
}

TEST_F(FeedbackTest, WhilePausedTheNoticeShowsAndTheRaceStandsStill) {
    ASSERT_NE(player, nullptr);
    LevelManager::Instance()->OnStartGameButton();
    h.Step(10);
    EXPECT_FALSE(Active("PausedShade"));
    float y = player->transform().position().y;
    double t = h.engine().time();
    h.engine().SetPaused(true);
    h.Step(5);
    EXPECT_TRUE(Active("PausedShade"));
    EXPECT_EQ(h.engine().time(), t);
    EXPECT_EQ(player->transform().position().y, y);
    EXPECT_FLOAT_EQ(h.engine().audio().masterGain(), 0.0f);
    h.engine().SetPaused(false);
    h.Step(2);
    EXPECT_FALSE(Active("PausedShade"));
    EXPECT_LT(player->transform().position().y, y) << "racing again";
}

TEST(CrateStrength, ACratesBadgeCountsTheHitsItTakesAndStrongCratesLookReinforced) {
    // Over the shipped levels there are crates of nine hits or more (level 5's) and weak ones:
    // they must read apart before anyone touches them.
    std::map<int, std::set<std::string>> looks;  // badge number -> material colours seen
    for (int level : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(level);
        support::Harness h(support::GameAssets());
        h.settings().SetInt("Level", level);
        ASSERT_TRUE(h.LoadScene("Game"));
        h.Step(2);
        for (CrateFeedback* c : h.scene().FindComponents<CrateFeedback>()) {
            auto* obstacle = c->sceneObject().GetComponent<DestructibleObstacle>();
            ASSERT_NE(obstacle, nullptr);
            EXPECT_EQ(c->badgeNumber(), std::min(9, CrateFeedback::HitsToBreak(obstacle->hp())));
            engine::Color col = c->sceneObject().GetComponent<engine::MeshRenderer>()->material()->color();
            looks[c->badgeNumber()].insert(fmt::format("{:.2f},{:.2f},{:.2f}", col.r, col.g, col.b));
        }
    }
    ASSERT_TRUE(looks.count(9)) << "level 5's strong crates";
    auto weak = looks.begin();
    ASSERT_LT(weak->first, 5) << "and weak ones somewhere";
    EXPECT_EQ(looks[9].size(), 1u);
    EXPECT_NE(*looks[9].begin(), *weak->second.begin()) << "a reinforced crate has a look of its own";
}

TEST_F(FeedbackTest, EachHitCountsTheBadgeDown) {
    ASSERT_NE(player, nullptr);
    SceneObject* crate = Place("Prefabs/Obstacles/Crate", Vec3(30, 30, 0));  // 3 points: four hits
    auto* feel = crate->GetComponent<CrateFeedback>();
    h.Step();
    EXPECT_EQ(feel->badgeNumber(), 4);
    auto* badge = crate->transform().Find("Badge")->sceneObject().GetComponent<engine::SpriteRenderer>();
    EXPECT_FLOAT_EQ(badge->tileOffset().x, 0.4f) << "the strip's fifth cell, the 4";
    EXPECT_FLOAT_EQ(badge->tiling().x, 0.1f);
    crate->transform().SetPosition(PlayerBox());
    h.Step();
    ASSERT_EQ(feel->hits(), 2);  // both trigger boxes
    EXPECT_EQ(feel->badgeNumber(), 2);
    EXPECT_FLOAT_EQ(badge->tileOffset().x, 0.2f);
}

TEST_F(FeedbackTest, ARockInAVehiclesWayIsShovedOutOfItsTunnel) {
    ASSERT_NE(player, nullptr);
    // A rock a little right of the player's line: it goes right, clear of the trigger boxes.
    SceneObject* rock = Place("Prefabs/Obstacles/Rock", PlayerBox() + Vec3(0.1f, 0, 0));
    h.Step();
    h.StepSeconds(0.6f);
    float right = -1e9f;
    for (auto* box : player->sceneObject().GetComponents<engine::BoxCollider>())
        right = std::max(right, box->bounds().max().x);
    float rockLeft = rock->GetComponent<engine::BoxCollider>()->bounds().min().x;
    EXPECT_GT(rockLeft, right) << "out of the tunnel";
    EXPECT_LT(rockLeft, right + 0.2f) << "just beside it";
    EXPECT_NEAR(rock->transform().position().y, PlayerBox().y, 1e-4f) << "only sideways";
    EXPECT_EQ(player->MRotateSpeed(), 300.0f) << "once clear, the drill turns again";
}
