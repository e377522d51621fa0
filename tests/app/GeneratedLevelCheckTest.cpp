// The generated levels through the deepline executable: a sample of the shipped table proven
// again by `deepline check-level` on the grid the table was proven on, one level over the whole
// grid, a generated level played by its own plan and by the plan the checker writes out, and the
// command's refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/Harness.h"
#include "support/Process.h"

namespace {

nlohmann::json ShippedTable() {
    std::ifstream in(std::string(DEEPLINE_SOURCE_ASSETS) + "/Levels/generated.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

std::string Deepline(const std::string& args, int* status = nullptr) {
    support::ProcessResult r =
        support::RunProcess(support::ShellQuote(DEEPLINE_BIN_DIR "/deepline") + " " + args);
    if (status) *status = r.status;
    return r.out + r.err;
}

// The first generated level, a rest level, one with the most sections and the table's last:
// each proven again with the seed the table gives it, and its race the same in every cell.
class GeneratedLevelProof : public testing::TestWithParam<int> {};

TEST_P(GeneratedLevelProof, TheTablesSeedPassesTheCheckerAgain) {
    const int level = GetParam();
    nlohmann::json table = ShippedTable();
    const std::string grid = table.at("proof").at("grid").get<std::string>();
    int seed = 0;
    for (const auto& e : table.at("levels"))
        if (e.at(0).get<int>() == level) seed = e.at(1).get<int>();
    ASSERT_GT(seed, 0) << "level " << level << " is not in the table";
    int status = -1;
    std::string out =
        Deepline("check-level " + std::to_string(level) + " --grid " + grid + " --json", &status);
    EXPECT_EQ(status, 0) << out;
    nlohmann::json verdict = nlohmann::json::parse(out.substr(out.rfind('{')));
    EXPECT_TRUE(verdict.at("passed").get<bool>()) << out;
    EXPECT_EQ(verdict.at("seed").get<int>(), seed) << out;
    EXPECT_TRUE(verdict.at("invariant").get<bool>()) << out;
    EXPECT_GE(verdict.at("smallestMargin").get<double>(), 0.3) << out;
    // The level laid out is the one the table proved.
    for (const auto& e : table.at("levels"))
        if (e.at(0).get<int>() == level) {
            EXPECT_EQ(verdict.at("fingerprint"), e.at(2)) << out;
        }
}

INSTANTIATE_TEST_SUITE_P(Sample, GeneratedLevelProof, testing::Values(13, 40, 57, 212),
                         [](const testing::TestParamInfo<int>& i) {
                             return "Level" + std::to_string(i.param);
                         });

// Why the table may be proven on four cells a row: over the whole grid (four screens, five
// frame schedules, three seeds) a generated level's race is the same for every screen and frame
// schedule, the player's and the bot's times depending on the race seed alone.
// (The sanitizer build, twenty times slower, plays the cross-section: two screens, two schedules.)
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kProofGrid = "cross";
constexpr int kProofCells = 4;
#else
constexpr const char* kProofGrid = "full";
constexpr int kProofCells = 60;
#endif
TEST(GeneratedLevelProofGrid, OverTheWholeGridTheRaceDependsOnTheSeedAlone) {
    int status = -1;
    std::string out = Deepline(std::string("check-level 13 --grid ") + kProofGrid + " --json", &status);
    EXPECT_EQ(status, 0) << out;
    nlohmann::json verdict = nlohmann::json::parse(out.substr(out.rfind('{')));
    EXPECT_TRUE(verdict.at("passed").get<bool>()) << out;
    EXPECT_EQ(verdict.at("cells").get<int>(), kProofCells) << out;
    EXPECT_TRUE(verdict.at("invariant").get<bool>()) << out;
}

TEST(GeneratedLevelPlay, AGeneratedLevelPlaysItsOwnPlanAndTheWrittenOneLikeAnyPlan) {
    support::TempDir dir;
    std::string settings = " --headless --quiet --settings '" + dir.file("settings.json") + "'";
    int status = -1;
    std::string out = Deepline("--autoplay --level 57 --seed 2" + settings, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("you win on level 57"), std::string::npos) << out;
    EXPECT_NE(out.find("(plan generated level 57)"), std::string::npos) << out;

    // check-level prints a row per drawing and writes the plan and the template out.
    std::string plan = dir.file("57.plan"), level = dir.file("Level57.json");
    out = Deepline("check-level 57 --grid seeds --plan-out '" + plan + "' --template-out '" + level + "'",
                   &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* row : {"plan", "none", "instinct"})
        EXPECT_NE(out.find(std::string("level 57 ") + row), std::string::npos) << row << "\n" << out;
    EXPECT_NE(out.find("PASSED"), std::string::npos) << out;
    out = Deepline("--plan '" + plan + "' --level 57 --dt 0.0333333 --seed 3" + settings, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("you win on level 57"), std::string::npos) << out;
    std::ifstream in(level);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json tpl = nlohmann::json::parse(text.str());
    EXPECT_EQ(tpl.at("name"), "Level57");
    EXPECT_EQ(tpl.at("components").at(0).at("type"), "LevelTuning");
}

TEST(GeneratedLevelPlay, WrongCheckLevelArgumentsAreRefusedWithoutARace) {
    struct Case {
        const char* args;
        const char* message;
    };
    for (Case c : {Case{"check-level", "level is required"}, Case{"check-level 0", "must be at least 1"},
                   Case{"check-level 20 --grid huge", "one of full, table, seeds, cross"},
                   Case{"check-level 20 --level-seed 0", "from 1 to"},
                   Case{"check-level 20 --max-seeds x", "not a whole number"}}) {
        int status = -1;
        std::string out = Deepline(c.args, &status);
        EXPECT_EQ(status, 2) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
}

// A player's game past the table's next-to-last level proves the next one in the background (a
// child check-level process, ended with the game); a headless run proves nothing.
TEST(WindowGeneratedLevels, APlayersGameProvesTheLevelAfterTheTableInTheBackground) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    nlohmann::json table = ShippedTable();
    const int last = table.at("levels").back().at(0).get<int>();
    support::TempDir dir;
    const std::string args = " --verbose --frames 30 --settings '" + dir.file("settings.json") +
                             "' --level " + std::to_string(last);
    const std::string proving = "proving generated level " + std::to_string(last + 1) + " in the background";
    int status = -1;
    std::string out = Deepline(args, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(proving), std::string::npos) << out;
    out = Deepline(args + " --headless", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("proving generated level"), std::string::npos) << out;
}

}  // namespace
