// Race plans through the deepline executable: bad plans are refused, autoplay plays the level's
// own plan (in a window too), --dt-jitter, and the bot's race does not depend on the player. The
// level table itself is played by the level checker (tests/levels, app/LevelCheck.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/Harness.h"
#include "support/Process.h"

namespace {

constexpr double kWinningMargin = 0.3;

struct Outcome {
    int status = -1;
    std::string out;
    double margin = 0;
    bool timed = false;
};

Outcome Deepline(const std::string& args) {
    support::ProcessResult r =
        support::RunProcess(support::ShellQuote(DEEPLINE_BIN_DIR "/deepline") + " " + args);
    Outcome o;
    o.status = r.status;
    o.out = r.out + r.err;
    std::smatch m;
    if (std::regex_search(o.out, m, std::regex(R"(margin ([+-][0-9.]+) s)"))) {
        o.margin = std::stod(m[1]);
        o.timed = true;
    }
    return o;
}

std::string Settings(const support::TempDir& dir) {
    return "--headless --quiet --settings '" + dir.file("settings.json") + "'";
}

// A plan that cannot be played stops with status 2 and a message naming the file and the line.
TEST(RacePlanCli, ABadPlanIsRefusedNamingItsFileAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        {"start 0.5\njump 1\n", 2, "unknown action 'jump'"},
        {"stroke 0.1: 100,100 1o0,20\nstart 0.5\n", 1, "'1o0,20' is not a point"},
        {"stroke 0.1 100,100\nstart 0.5\n", 1, "stroke TIME: x,y"},
        {"start soon\n", 1, "'soon' is not a time"},
        {"start 2\nstroke 1: 100,100\n", 2, "comes before"},
        {"start 0.5\nstart 0.7\n", 2, "a second start"},
        {"# only a drawing\nstroke 0.1: 100,100 200,100\n", 2, "never presses start"},
        {"stroke 0.1: 100,100 1200,100\nstart 0.5\n", 1, "outside the drawing panel"},
        {"stroke 0.1: 100,100 100,700\nstart 0.5\n", 1, "outside the drawing panel"},
        {"start 0.5\nstroke 95: 540,260 600,260\n", 2, "after the race was decided"},
    };
    support::TempDir dir;
    for (const Case& c : cases) {
        std::string file = dir.Write("bad.plan", c.text);
        Outcome o = Deepline(Settings(dir) + " --level 1 --plan '" + file + "'");
        SCOPED_TRACE(std::string(c.text) + " -> " + o.out);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.out.find(file + ":" + std::to_string(c.line) + ": "), std::string::npos);
        EXPECT_NE(o.out.find(c.problem), std::string::npos);
        EXPECT_EQ(o.out.find("race over"), std::string::npos);
    }
    Outcome missing = Deepline(Settings(dir) + " --plan '" + dir.file("no-such.plan") + "'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("no-such.plan: cannot read"), std::string::npos) << missing.out;
}

// Without --plan, autoplay plays the level's shipped winning plan; --level counts as the screen
// does, so level 13 plays the first template again and says "level 13".
TEST(RacePlanCli, AutoplayWithoutAPlanPlaysTheLevelsOwnPlan) {
    support::TempDir dir;
    struct Case {
        int level;
        const char* plan;
    };
    // Past the templates a level is generated and plays the plan it was built around.
    for (Case c : {Case{4, "Plans/Level3.plan"}, Case{13, "(plan generated level 13)"}}) {
        Outcome o = Deepline(Settings(dir) + " --autoplay --seed 5 --level " + std::to_string(c.level));
        SCOPED_TRACE(o.out);
        EXPECT_EQ(o.status, 0);
        EXPECT_NE(o.out.find("you win on level " + std::to_string(c.level) + ": you "), std::string::npos);
        EXPECT_NE(o.out.find(c.plan), std::string::npos);
        EXPECT_GE(o.margin, kWinningMargin);
    }
}

// The bot's race depends on the seed and the level, never on the player: with the same seed its
// finish time is the same whatever the player draws (or does not), and at any frame times.
TEST(RacePlanCli, TheBotsTimeDependsOnTheSeedAloneNotOnTheDrawingOrTheFrameTimes) {
    support::TempDir dir;
    std::regex botTime(R"(bot ([0-9.]+) s)");
    for (int seed : {1, 2}) {
        std::string first;
        for (const char* run : {"--autoplay", "--plan '" DEEPLINE_TEST_PLANS "/none.plan'",
                                "--plan '" DEEPLINE_TEST_PLANS "/wide.plan' --dt 0.125",
                                "--autoplay --dt 0.0294 --dt-jitter 1.44 --width 1170 --height 2532"}) {
            Outcome o = Deepline(Settings(dir) + " --level 4 --seed " + std::to_string(seed) + " " + run);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(o.out, m, botTime)) << o.out;
            if (first.empty()) first = m[1];
            EXPECT_EQ(m[1], first) << run << ": " << o.out;
        }
    }
}

// A windowed autoplay draws its plan's strokes whatever the real cursor does (the window reports
// it released every frame) and wins level 1 as headless does.
TEST(WindowAutoplay, AWindowedAutoplayWinsLevelOne) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    support::TempDir dir;
    Outcome o =
        Deepline("--quiet --settings '" + dir.file("settings.json") + "' --autoplay --seed 1 --level 1");
    SCOPED_TRACE(o.out);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("you win on level 1: you "), std::string::npos);
    EXPECT_GE(o.margin, kWinningMargin);
}

// One rule ends an autoplay, headless or in a window: App::kResultSeconds of game time after the
// result. Both runs of level 1 end within a few frames of the same game time.
TEST(WindowAutoplay, AWindowedAutoplayEndsWhenAHeadlessOneDoes) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    support::TempDir dir;
    const std::regex gameTime(R"(\(([0-9.]+) s of game time\))");
    auto endTime = [&](const std::string& args) {
        Outcome o = Deepline("--quiet --settings '" + dir.file("settings.json") +
                             "' --autoplay --seed 1 --level 1" + args);
        EXPECT_EQ(o.status, 0) << o.out;
        std::smatch m;
        EXPECT_TRUE(std::regex_search(o.out, m, gameTime)) << o.out;
        return m.size() > 1 ? std::stod(m[1]) : 0.0;
    };
    const double headless = endTime(" --headless"), windowed = endTime("");
    EXPECT_GT(headless, 10.0);
    // A window's frames are as long as the display makes them: a few of them apart at most.
    EXPECT_NEAR(windowed, headless, 0.25);
}

}  // namespace
