// Every level played by its plans through the deepline executable: the shipped winning plan
// wins by at least 0.3 s, racing without a drill and the plausible bad drawings lose, at every
// frame time and whatever the seed. One ctest entry per level, so they run in parallel.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/Harness.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

// "win" is the level's shipped plan, assets/Plans/Level<template>.plan; the others are in tests/plans.
struct Row {
    int level;  // as the screen counts: 1 is template 0
    const char* plan;
    bool wins;
};

constexpr std::array kTable{
    Row{1, "win", true},   Row{1, "none", false},  Row{1, "narrow", false}, Row{1, "tall", false},
    Row{2, "win", true},   Row{2, "none", false},  Row{2, "wide", false},   Row{2, "zigzag", false},
    Row{3, "win", true},   Row{3, "none", false},  Row{3, "circle", false}, Row{3, "tall", false},
    Row{4, "win", true},   Row{4, "none", false},  Row{4, "wide", false},   Row{4, "narrow", false},
    Row{5, "win", true},   Row{5, "none", false},  Row{5, "wide", false},   Row{5, "narrow", false},
    Row{6, "win", true},   Row{6, "none", false},  Row{6, "wide", false},   Row{6, "narrow", false},
    Row{7, "win", true},   Row{7, "none", false},  Row{7, "wide", false},   Row{7, "zigzag", false},
    Row{8, "win", true},   Row{8, "none", false},  Row{8, "tall", false},   Row{8, "narrow", false},
    Row{9, "win", true},   Row{9, "none", false},  Row{9, "wide", false},   Row{9, "narrow", false},
    Row{10, "win", true},  Row{10, "none", false}, Row{10, "wide", false},  Row{10, "narrow", false},
    Row{11, "win", true},  Row{11, "none", false}, Row{11, "wide", false},  Row{11, "narrow", false},
    Row{12, "win", true},  Row{12, "none", false}, Row{12, "wide", false},  Row{12, "narrow", false},
};

constexpr double kWinningMargin = 0.3;

std::string PlanPath(const Row& r) {
    if (std::string(r.plan) == "win")
        return std::string(DEEPLINE_SOURCE_ASSETS) + "/Plans/Level" + std::to_string(r.level - 1) + ".plan";
    return std::string(DEEPLINE_TEST_PLANS) + "/" + r.plan + ".plan";
}

struct Outcome {
    int status = -1;
    std::string out;
    double margin = 0;
    bool timed = false;
};

Outcome Deepline(const std::string& args) {
    support::ProcessResult r = support::RunProcess(support::ShellQuote(DEEPLINE_BIN_DIR "/deepline") + " " + args);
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

std::string Settings(const support::TempDir& dir) { return "--headless --quiet --settings '" + dir.file("settings.json") + "'"; }

Outcome Race(const support::TempDir& dir, int level, const std::string& plan, const char* dt, int seed) {
    return Deepline(Settings(dir) + " --level " + std::to_string(level) + " --plan '" + plan + "' --dt " + dt +
                    " --seed " + std::to_string(seed));
}

class LevelPlans : public testing::TestWithParam<int> {};

TEST_P(LevelPlans, WinningPlanWinsAndTheOthersLoseAtEveryFrameTimeAndSeed) {
    const int level = GetParam();
    support::TempDir dir;
    struct Run {
        const char* dt;
        int seed;
    };
    // The three frame times, and two more seeds: the bot's drill changes are random.
    const std::array<Run, 5> runs{{{"0.0333333", 11}, {"0.0166667", 11}, {"0.0083333", 11}, {"0.0166667", 12},
                                   {"0.0166667", 13}}};
    for (const Row& row : kTable) {
        if (row.level != level) continue;
        for (const Run& run : runs) {
            Outcome o = Race(dir, level, PlanPath(row), run.dt, run.seed);
            SCOPED_TRACE(std::string(row.plan) + " dt " + run.dt + " seed " + std::to_string(run.seed) + ": " + o.out);
            ASSERT_TRUE(o.timed);
            if (row.wins) {
                EXPECT_EQ(o.status, 0);
                EXPECT_GE(o.margin, kWinningMargin);
            } else {
                EXPECT_EQ(o.status, 1);
                EXPECT_LT(o.margin, 0.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlans, testing::Range(1, 13),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

// Every level template is in the table with its shipped winning plan, racing without a drill,
// and at least one drawing that loses; a level added without them fails here.
TEST(LevelPlanTable, EveryLevelHasAWinningPlanARaceWithoutDrillAndABadDrawing) {
    int templates = 0;
    for (const auto& e : fs::directory_iterator(std::string(DEEPLINE_SOURCE_ASSETS) + "/Resources/Prefabs/Levels"))
        if (e.path().extension() == ".json") ++templates;
    std::map<int, std::set<std::string>> plans;
    for (const Row& r : kTable) {
        plans[r.level].insert(r.plan);
        EXPECT_TRUE(fs::is_regular_file(PlanPath(r))) << PlanPath(r);
        EXPECT_EQ(r.wins, std::string(r.plan) == "win") << r.level << " " << r.plan;
    }
    EXPECT_EQ(static_cast<int>(plans.size()), templates);
    for (int level = 1; level <= templates; ++level) {
        const std::set<std::string>& p = plans[level];
        EXPECT_TRUE(p.count("win") && p.count("none")) << "level " << level;
        EXPECT_GE(p.size(), 3u) << "level " << level << " needs a bad drawing that loses";
    }
    // The parameterised races above cover exactly these levels.
    EXPECT_EQ(templates, 12);
}

// Every level template ships its plan, the one autoplay races: a level added without one fails here,
// naming the file it lacks.
TEST(LevelPlanTable, EveryLevelTemplateShipsItsPlan) {
    int templates = 0;
    for (const auto& e : fs::directory_iterator(std::string(DEEPLINE_SOURCE_ASSETS) + "/Resources/Prefabs/Levels")) {
        if (e.path().extension() != ".json") continue;
        ++templates;
        std::string plan = std::string(DEEPLINE_SOURCE_ASSETS) + "/Plans/" + e.path().stem().string() + ".plan";
        EXPECT_FALSE(support::ReadFile(plan).empty()) << e.path().filename().string() << " has no plan " << plan;
    }
    EXPECT_GT(templates, 0);
}

// Autoplay on a level without its plan is a plan error naming the missing file, not a race run with
// a stand-in drawing and lost.
TEST(RacePlanCli, ALevelWithoutItsPlanIsAPlanError) {
    support::TempDir dir;
    fs::copy(DEEPLINE_SOURCE_ASSETS, dir.file("assets"), fs::copy_options::recursive);
    std::string missing = dir.file("assets/Plans/Level2.plan");
    fs::remove(missing);
    Outcome o = Deepline(Settings(dir) + " --autoplay --level 3 --assets '" + dir.file("assets") + "'");
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find("plan error: " + missing + ": no such file"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("race over"), std::string::npos) << o.out;
    // The other levels still race their own plans.
    Outcome other = Deepline(Settings(dir) + " --autoplay --level 2 --assets '" + dir.file("assets") + "'");
    EXPECT_EQ(other.status, 0) << other.out;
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

}  // namespace
