// The race as the player reads it, in the real game scene: the result screens' times are the
// race's own (taken here from the finish line independently), the best time on a level is kept
// across races, the gauge follows both vehicles, the heads-up display fades over a vehicle and
// a race writes a short log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameSceneTest.h"
#include "game/effects/MuteButton.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/HudClearance.h"
#include "game/level_flow/LevelHint.h"
#include "game/level_flow/LevelManager.h"
#include "game/level_flow/RaceClock.h"
#include "game/level_flow/RaceProgress.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

class RaceClockTest : public support::GameSceneTest {
protected:
    // Presses START and records, independently of the clock, when the race started and when
    // each vehicle first left the finish line.
    void Start() {
        ASSERT_NE(LevelManager::Instance(), nullptr);
        ASSERT_NE(Finish::Instance(), nullptr);
        LevelManager::Instance()->OnStartLevel.Add([this] { started = h.engine().time(); });
        Finish::Instance()->OnFinish.Add([this](SceneObject* obj, int) {
            double& t = obj->tag() == "Player" ? playerArrival : botArrival;
            if (std::isnan(t)) t = h.engine().time() - started;
        });
        LevelManager::Instance()->OnStartGameButton();
    }
    // Steps until the race is decided (at most `seconds`).
    bool RunToResult(float seconds = 60.0f) {
        for (int i = 0; i < seconds / 0.02f; ++i) {
            if (RaceClock::Instance()->decided()) return true;
            h.Step();
        }
        return RaceClock::Instance()->decided();
    }
    std::string Shown(const char* name) {
        SceneObject* o = support::Named(h.scene(), name);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : std::string("(none)");
    }
    // Line n (from 0) of a text.
    static std::string Line(const std::string& text, int n) {
        size_t a = 0;
        for (int i = 0; i < n; ++i) {
            a = text.find('\n', a);
            if (a == std::string::npos) return {};
            ++a;
        }
        return text.substr(a, text.find('\n', a) - a);
    }
    // Holds the player still for `seconds` of the race (a slower race), then lets it go on.
    void HoldPlayer(float seconds) {
        player->SetMIsStartLevel(false);
        h.StepSeconds(seconds);
        player->SetMIsStartLevel(true);
    }

    double started = NAN, playerArrival = NAN, botArrival = NAN;
};

std::string S(double t) {
    return RaceClock::FormatSeconds(t);
}

}  // namespace

TEST_F(RaceClockTest, TheWinScreenShowsTheRacesOwnTimesAndTheLosersArrivalReplacesItsEstimate) {
    Start();
    h.Step();
    // The bot is held back at the start, so the player wins.
    bot->SetMIsStartLevel(false);
    ASSERT_TRUE(RunToResult());
    RaceClock* clock = RaceClock::Instance();
    ASSERT_TRUE(clock->playerWon());
    ASSERT_FALSE(std::isnan(playerArrival));
    EXPECT_EQ(clock->playerTime(), playerArrival);
    h.Step();
    std::string text = Shown("WinTimes");
    EXPECT_EQ(Line(text, 0), "You " + S(playerArrival) + "   Bot " + S(clock->botTime())) << text;
    // The bot stood still, so its time at its pace is the whole way down at its speed, after
    // the player's time: well behind.
    EXPECT_GT(clock->botTime(), playerArrival + 1.0);
    EXPECT_FALSE(clock->botArrived());
    EXPECT_EQ(Line(text, 1), "You won by " + fmt::format("{:.2f} s", clock->botTime() - playerArrival));
    EXPECT_EQ(Line(text, 2), "New best time: " + S(playerArrival));

    // Let the bot drive on to the line: its measured time takes the estimate's place.
    double estimate = clock->botTime();
    bot->SetMIsStartLevel(true);
    h.StepSeconds(static_cast<float>(estimate - playerArrival) + 3.0f);
    ASSERT_FALSE(std::isnan(botArrival)) << "the bot reached the line";
    EXPECT_EQ(clock->botTime(), botArrival);
    EXPECT_TRUE(clock->botArrived());
    EXPECT_EQ(Line(Shown("WinTimes"), 0), "You " + S(playerArrival) + "   Bot " + S(botArrival));
    // It was held back at the start for the player's whole race, then went at its speed: the
    // estimate (the player's time plus the bot's whole way at that speed) and the arrival
    // agree but for a frame and the knock-backs on the way (which differ a little between the
    // native and the wasm build's floating point: 0.47 s seen there).
    EXPECT_NEAR(estimate, botArrival, 0.6);
}

TEST_F(RaceClockTest, TheLoseScreenShowsTheBotsTimeAndThePlayersAtItsPace) {
    Start();
    ASSERT_TRUE(RunToResult());  // no drill drawn: the bot wins level 1
    RaceClock* clock = RaceClock::Instance();
    ASSERT_FALSE(clock->playerWon());
    ASSERT_FALSE(std::isnan(botArrival));
    EXPECT_EQ(clock->botTime(), botArrival);
    EXPECT_FALSE(clock->playerArrived());
    EXPECT_GT(clock->playerTime(), botArrival);
    h.Step();
    std::string text = Shown("LoseTimes");
    EXPECT_EQ(Line(text, 0), "You " + S(clock->playerTime()) + "   Bot " + S(botArrival)) << text;
    EXPECT_EQ(Line(text, 1), "The bot won by " + fmt::format("{:.2f} s", clock->playerTime() - botArrival));
    EXPECT_EQ(Line(text, 2), "No best time on this level yet");
    EXPECT_FALSE(h.settings().HasKey(RaceClock::BestTimeKey(0))) << "a lost race sets no best time";
    EXPECT_EQ(Shown("WinTimes"), "You --   Bot --\n\n") << "the win screen is left alone";
}

TEST_F(RaceClockTest, TheBestTimeIsKeptAcrossRacesAndOnlyABetterOneReplacesIt) {
    // Three races of level 1, each won against a bot held at the start: a slow one, a faster
    // one, then a slow one again.
    struct Race {
        float hold;            // seconds the player is held still after the start
        const char* bestLine;  // what the screen says of the best time
    };
    double times[3] = {NAN, NAN, NAN};
    const Race races[3] = {{1.0f, "New best time"}, {0.0f, "New best time"}, {1.0f, "Best on this level"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            LevelManager::Instance()->RestartLevel();
            h.Step(2);
            player = PlayerController::Instance();
            bot = BotController::Instance();
            started = playerArrival = botArrival = NAN;
        }
        Start();
        h.Step();
        bot->SetMIsStartLevel(false);
        if (races[i].hold > 0) HoldPlayer(races[i].hold);
        ASSERT_TRUE(RunToResult());
        ASSERT_TRUE(RaceClock::Instance()->playerWon());
        times[i] = playerArrival;
        h.Step();
        std::string best = Line(Shown("WinTimes"), 2);
        double expected = i == 2 ? times[1] : times[i];
        EXPECT_EQ(best, std::string(races[i].bestLine) + ": " + S(expected));
        EXPECT_EQ(h.settings().GetInt(RaceClock::BestTimeKey(0)),
                  static_cast<int>(std::lround(expected * 1000)));
    }
    EXPECT_GT(times[0], times[1] + 0.9);
    EXPECT_NEAR(times[2], times[0], 0.05);
    EXPECT_EQ(h.settings().GetInt(LevelManager::kLevelKey), 1)
        << "the level key keeps its meaning: the won level moved on, the best time beside it";
}

TEST_F(RaceClockTest, TheGaugeFollowsBothVehiclesFromStartToFinish) {
    auto* gauge = support::Named(h.scene(), "RaceProgress")->GetComponent<RaceProgress>();
    ASSERT_NE(gauge, nullptr);
    h.Step();
    EXPECT_FALSE(gauge->shown()) << "not before the race";
    Start();
    h.Step();
    EXPECT_TRUE(gauge->shown());
    RaceClock* clock = RaceClock::Instance();
    EXPECT_NEAR(clock->playerProgress(), 0.0f, 0.01f);
    engine::Rect track = gauge->TrackRect();
    EXPECT_GT(track.height, 300.0f) << "most of the screen's height at 540 x 960";
    EXPECT_LT(track.width, 10.0f) << "slim";
    EXPECT_GT(track.x, 500.0f) << "at the right edge";
    // The bot sinks faster on level 1: it leads, and its dot is the lower one.
    h.StepSeconds(4.0f);
    EXPECT_GT(clock->botProgress(), clock->playerProgress());
    EXPECT_LT(gauge->DotY(clock->botProgress()), gauge->DotY(clock->playerProgress()));
    EXPECT_FLOAT_EQ(gauge->DotY(0.0f), track.yMax());
    EXPECT_FLOAT_EQ(gauge->DotY(1.0f), track.y);
    ASSERT_TRUE(RunToResult());
    EXPECT_EQ(clock->botProgress(), 1.0f);
    h.Step();
    EXPECT_FALSE(gauge->shown()) << "the result screen takes over";
}

TEST(RaceClockHud, TheSoundSwitchFadesWhileAVehicleIsUnderItAtAnyFrameRate) {
    // The same fade at 30 and 120 frames a second, and the switch's own colour survives it.
    float alphaAfter[2] = {0, 0};
    const float dts[2] = {1.0f / 30.0f, 1.0f / 120.0f};
    for (int run = 0; run < 2; ++run) {
        support::HarnessOptions o = support::GameAssets();
        o.dt = dts[run];
        support::Harness h(o);
        ASSERT_TRUE(h.LoadScene("Game"));
        h.Step();
        SceneObject* mute = support::Named(h.scene(), "MuteButton");
        auto* hud = support::Named(h.scene(), "HudClearance")->GetComponent<HudClearance>();
        auto* image = mute->GetComponent<engine::Image>();
        float own = image->color().a;
        // Put the bot under the switch.
        engine::Rect r = mute->GetComponent<engine::RectTransform>()->screenRect();
        engine::Camera* cam = engine::Camera::main();
        Vec3 at = cam->ScreenToWorldPoint(Vec3(r.center().x, r.center().y, 10));
        SceneObject& botObj = BotController::Instance()->sceneObject();
        Vec3 p = botObj.transform().position();
        botObj.transform().SetPosition(Vec3(at.x, at.y - 0.5f, p.z));
        h.StepSeconds(0.1f);
        alphaAfter[run] = hud->alphaOf(1);
        h.StepSeconds(1.0f);
        EXPECT_NEAR(hud->alphaOf(1), 0.2f, 0.01f);
        EXPECT_NEAR(image->color().a, own * 0.2f, 0.01f);
        // Switching the sound off meanwhile gives the switch its other colour, still faded.
        mute->GetComponent<MuteButton>()->ToggleMute();
        h.Step();
        EXPECT_NEAR(image->color().a, own * 0.2f, 0.01f);
        engine::Color off = image->color();
        // The bot moves on: the switch comes back in its "off" colour.
        botObj.transform().SetPosition(p);
        h.StepSeconds(1.0f);
        EXPECT_NEAR(hud->alphaOf(1), 1.0f, 0.01f);
        EXPECT_NEAR(image->color().a, own, 0.01f);
        EXPECT_NEAR(image->color().r, off.r, 1e-4f);
        // The level label, away from the bot, never faded.
        EXPECT_EQ(hud->alphaOf(0), 1.0f);
    }
    EXPECT_NEAR(alphaAfter[0], alphaAfter[1], 0.06f) << "the fade runs on elapsed time";
    EXPECT_LT(alphaAfter[0], 0.7f);
}

TEST_F(RaceClockTest, ARaceOfLevelOneWritesAShortLogThatSaysWhatHappened) {
    // From the scene load to the result, as a bug report would show it.
    Start();
    ASSERT_TRUE(RunToResult());
    h.StepSeconds(1.0f);
    std::vector<engine::LogLine> lines = h.log().lines();
    EXPECT_LT(lines.size(), 60u);
    EXPECT_TRUE(h.log().Contains("level 1 (template 0): screen 540 x 960, seed"));
    EXPECT_TRUE(h.log().Contains("mask pool 'Cells':"));
    EXPECT_TRUE(h.log().Contains("race start on level 1: player drill"));
    EXPECT_TRUE(h.log().Contains("race over on level 1: you lose: you "));
    for (const engine::LogLine& l : lines) {
        // Every line is words, not a bare number.
        bool letters = false;
        for (char c : l.text) letters |= std::isalpha(static_cast<unsigned char>(c)) != 0;
        EXPECT_TRUE(letters) << l.text;
    }
}

TEST(LevelHintTest, ALevelsTipShowsOnItsStartCardUntilItsFirstRace) {
    support::Harness h(support::GameAssets());
    struct Case {
        int level;
        bool tip;
    };
    // Level 3 says "keep it short" in words; level 2's crates say "narrow" on their own.
    for (Case c : {Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(c.level);
        h.settings().SetInt("Level", c.level);
        ASSERT_TRUE(h.LoadScene("Game"));
        h.Step(2);
        SceneObject* hint = support::Named(h.scene(), "StartMenuHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->activeSelf(), c.tip);
        if (c.tip) {
            EXPECT_NE(hint->GetComponent<engine::Text>()->text().find("short"), std::string::npos);
            // Shown again on a reload before any race.
            ASSERT_TRUE(h.LoadScene("Game"));
            h.Step(2);
            EXPECT_TRUE(support::Named(h.scene(), "StartMenuHint")->activeSelf());
            LevelManager::Instance()->OnStartGameButton();
            h.Step();
            EXPECT_EQ(h.settings().GetInt(LevelHint::ShownKey(c.level)), 1);
            ASSERT_TRUE(h.LoadScene("Game"));
            h.Step(2);
            EXPECT_FALSE(support::Named(h.scene(), "StartMenuHint")->activeSelf()) << "once seen, left out";
        }
    }
}
