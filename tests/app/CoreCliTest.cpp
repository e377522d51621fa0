// The deepline executable's command line: rejected flags, broken scenes, the headless summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>

#include "engine/core/TypeRegistry.h"
#include "support/Harness.h"
#include "support/Process.h"

namespace {

using CliRun = support::ProcessResult;

std::string Quote(const std::string& s) { return support::ShellQuote(s); }

CliRun Deepline(const std::string& args, const support::TempDir& dir) {
    return support::RunProcess(Quote(DEEPLINE_BIN_DIR "/deepline") + " --settings " +
                               Quote(dir.file("settings.json")) + " " + args);
}

TEST(CoreCli, UnknownFlagIsRejectedWithNonZeroStatus) {
    support::TempDir dir;
    CliRun r = Deepline("--no-such-flag", dir);
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("--no-such-flag"), std::string::npos) << r.out << r.err;
}

// Disabled until app/main.cpp prints the usage text on a parse error (it prints only
// "Run with --help for more information." today).
TEST(CoreCli, UnknownFlagPrintsTheUsageText) {
    support::TempDir dir;
    CliRun r = Deepline("--no-such-flag", dir);
    std::string all = r.out + r.err;
    EXPECT_NE(all.find("--headless"), std::string::npos) << "no usage text in: " << all;
    EXPECT_NE(all.find("--assets"), std::string::npos) << all;
}

TEST(CoreCli, BrokenSceneExitsNonZeroNamingFileObjectAndField) {
    support::TempDir dir;
    std::string file =
        dir.Write("assets/Scenes/Game.json", R"({"objects": [{"id": "cam", "position": [0, "up", 0]}]})");
    CliRun r = Deepline("--headless --frames 3 --assets " + Quote(dir.file("assets")), dir);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.status < 128, true) << "crashed: " << r.err;
    for (std::string f : {file, std::string("object 'cam'"), std::string("field 'position'")})
        EXPECT_NE(r.err.find(f), std::string::npos) << "missing '" << f << "' in: " << r.err;
}

// The game's own assets with Level0 broken in one way: a headless race stops with status 2 and
// a message naming the level file.
TEST(CoreCli, BrokenLevelTemplateStopsAHeadlessRunWithStatusTwo) {
    using engine::Json;
    struct Case {
        const char* what;
        std::function<void(Json&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"wrong type", [](Json& j) { j["children"][0]["position"] = "up"; }, "field 'position'"},
        {"unknown template", [](Json& j) { j["children"].push_back({{"template", "Prefabs/NoSuch"}}); },
         "no template 'Prefabs/NoSuch'"},
        {"cycle", [](Json& j) { j["children"].push_back({{"template", "Prefabs/Levels/Level0"}}); },
         "contains itself"},
        {"float beyond range", [](Json& j) { j["children"][0]["position"][1] = 1e39; },
         "beyond the range of a 32-bit float"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        std::filesystem::copy(DEEPLINE_SOURCE_ASSETS, dir.file("assets"), std::filesystem::copy_options::recursive);
        std::string level = dir.file("assets/Resources/Prefabs/Levels/Level0.json");
        Json j = Json::parse(std::ifstream(level));
        c.breakIt(j);
        std::ofstream(level) << j.dump(1);
        CliRun r = Deepline("--headless --autoplay --quiet --level 1 --assets " + Quote(dir.file("assets")), dir);
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.out << r.err;
        EXPECT_NE(r.err.find("Level0.json"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out.find("race over"), std::string::npos) << c.what;
    }
}

TEST(CoreCli, HeadlessRunPrintsOneSummaryLine) {
    support::TempDir dir;
    dir.Write("assets/Scenes/Game.json", R"({"objects": [{"id": "cam", "name": "Main Camera"}]})");
    CliRun r = Deepline("--headless --frames 5 --assets " + Quote(dir.file("assets")), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> nonEmpty;
    while (std::getline(lines, line))
        if (!line.empty()) nonEmpty.push_back(line);
    ASSERT_EQ(nonEmpty.size(), 1u) << r.out;
    EXPECT_NE(nonEmpty[0].find("deepline"), std::string::npos) << nonEmpty[0];
}

}  // namespace
