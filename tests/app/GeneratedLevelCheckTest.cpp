// The generated levels through the deepline executable: a sample of the shipped table proven
// again by `deepline check-level` over the grid the table was proven on, and a generated level
// played by its own plan and by the plan the checker writes out.
#include <gtest/gtest.h>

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
    support::ProcessResult r = support::RunProcess(support::ShellQuote(DEEPLINE_BIN_DIR "/deepline") + " " + args);
    if (status) *status = r.status;
    return r.out + r.err;
}

// The first generated level, one from the middle and the table's last: each proven again.
class GeneratedLevelProof : public testing::TestWithParam<int> {};

TEST_P(GeneratedLevelProof, TheTablesSeedPassesTheCheckerAgain) {
    const int level = GetParam();
    nlohmann::json table = ShippedTable();
    std::string sizes;
    for (const auto& s : table.at("proof").at("sizes")) sizes += (sizes.empty() ? "" : ",") + s.get<std::string>();
    int seed = 0;
    for (const auto& e : table.at("levels"))
        if (e.at(0).get<int>() == level) seed = e.at(1).get<int>();
    ASSERT_GT(seed, 0) << "level " << level << " is not in the table";
    int status = -1;
    std::string out = Deepline("check-level " + std::to_string(level) + " --jobs 2 --sizes " + sizes, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("level " + std::to_string(level) + " seed " + std::to_string(seed) + ": PASSED"),
              std::string::npos)
        << out;
    // Every race of the grid is a row; none failed.
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Sample, GeneratedLevelProof, testing::Values(13, 57, 212),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

TEST(GeneratedLevelPlay, AGeneratedLevelPlaysItsOwnPlanAndTheWrittenOneLikeAnyPlan) {
    support::TempDir dir;
    std::string settings = " --headless --quiet --settings '" + dir.file("settings.json") + "'";
    int status = -1;
    std::string out = Deepline("--autoplay --level 57 --seed 2" + settings, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("you win on level 57"), std::string::npos) << out;
    EXPECT_NE(out.find("(plan generated level 57)"), std::string::npos) << out;

    std::string plan = dir.file("57.plan"), level = dir.file("Level57.json");
    out = Deepline("check-level 57 --sizes 540x960 --quiet --plan-out '" + plan + "' --template-out '" + level + "'",
                   &status);
    EXPECT_EQ(status, 0) << out;
    out = Deepline("--plan '" + plan + "' --level 57 --dt 0.0333333 --seed 3" + settings, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("you win on level 57"), std::string::npos) << out;
    std::ifstream in(level);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json tpl = nlohmann::json::parse(text.str());
    EXPECT_EQ(tpl.at("name"), "Level57");
    EXPECT_EQ(tpl.at("components").at(0).at("type"), "LevelTuning");

    // A wrong size is refused with the usage's words, not raced.
    out = Deepline("check-level 57 --sizes 540by960", &status);
    EXPECT_EQ(status, 2) << out;
}

}  // namespace
