// The deepline executable's command line: rejected flags, broken scenes, the headless summary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/TypeRegistry.h"
#include "support/Harness.h"
#include "support/Process.h"

namespace {

using CliRun = support::ProcessResult;

std::string Quote(const std::string& s) {
    return support::ShellQuote(s);
}

// Pastes args into the shell command as they stand, so callers must quote any path in them. The
// settings path lies in the test's own temporary folder, which keeps runs apart, and args come
// last on the command line.
CliRun Deepline(const std::string& args, const support::TempDir& dir) {
    return support::RunProcess(Quote(DEEPLINE_BIN_DIR "/deepline") + " --settings " +
                               Quote(dir.file("settings.json")) + " " + args);
}

// A wrong flag or value: one line naming it and what is wrong, a pointer to --help, status 2,
// and nothing run.
TEST(CoreCli, EveryBadFlagOrValueIsOneLineNamingItThenTryHelp) {
    // The says text is the whole message between "deepline: " and the line end, not a fragment of
    // it.
    struct Case {
        const char* args;
        const char* says;
    };
    // Several values sit just past a limit or parse in one notation only: 18446744073709551616 is
    // 2^64, one more than 64 bits hold, and 0x1p-6 is 1/64 in hexadecimal floating point, inside
    // the allowed range, so only its notation can get it refused.
    const Case cases[] = {
        {"--no-such-flag", "unrecognized option '--no-such-flag'"},
        {"stray", "unexpected argument 'stray'"},
        {"--dt", "option '--dt' requires a value"},
        {"--dt 0", "--dt '0': the frame time must be more than 0 and at most 1/3 s"},
        {"--dt -1", "--dt '-1': the frame time must be more than 0 and at most 1/3 s"},
        {"--dt 0.34", "--dt '0.34': the frame time must be more than 0 and at most 1/3 s"},
        {"--dt 1e9", "--dt '1e9': the frame time must be more than 0 and at most 1/3 s"},
        {"--dt nan", "--dt 'nan': not a finite number of seconds"},
        {"--dt inf", "--dt 'inf': not a finite number of seconds"},
        {"--dt fast", "--dt 'fast': not a number of seconds"},
        {"--dt 0x1p-6", "--dt '0x1p-6': not a number of seconds"},
        {"--frames 0", "--frames '0': must be at least 1"},
        {"--frames -5", "--frames '-5': must be at least 1"},
        {"--frames 1.5", "--frames '1.5': not a whole number"},
        {"--frames 99999999999", "--frames '99999999999': out of range (at most 2147483647)"},
        {"--level abc", "--level 'abc': not a whole number"},
        {"--level 0", "--level '0': must be at least 1"},
        {"--level -3", "--level '-3': must be at least 1"},
        {"--width 0", "--width '0': must be from 1 to 8192 pixels"},
        {"--width 100000", "--width '100000': must be from 1 to 8192 pixels"},
        {"--height -1", "--height '-1': must be from 1 to 8192 pixels"},
        {"--height tall", "--height 'tall': not a whole number"},
        {"--seed 18446744073709551616", "--seed '18446744073709551616': does not fit in 64 bits"},
        {"--seed -1", "--seed '-1': a seed is a whole number from 0, not negative"},
        {"--seed 7x", "--seed '7x': not a whole number"},
        {"preview Prefabs/Levels/Level0 --out x.png --frames 0", "preview --frames '0': must be at least 1"},
        {"preview Prefabs/Levels/Level0", "--out is required"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        // The flag under test must stay at the end: a bare --dt followed by another word would
        // take that word as its value.
        CliRun r = Deepline(std::string("--headless ") + c.args, dir);
        EXPECT_EQ(r.status, 2) << c.args;
        // Compared whole, so a second message or a stray log line on the error stream fails the
        // case too.
        EXPECT_EQ(r.err, std::string("deepline: ") + c.says + "\nTry 'deepline --help'.\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        // The settings file serves as the trace of a started game. The folder is new for each
        // case, so a file found here can only come from this run.
        EXPECT_FALSE(std::filesystem::exists(dir.file("settings.json"))) << c.args << ": the game ran";
    }
}

TEST(CoreCli, GoodValuesAtTheEdgesOfTheirRangesAreTaken) {
    // These are the accepting side of the limits above: 0.3333333 is just under 1/3,
    // 18446744073709551615 is 2^64 - 1 and 2147483647 is 2^31 - 1.
    for (const char* args : {"--dt 0.3333333", "--dt 1e-3", "--frames 1", "--width 1 --height 8192",
                             "--seed 18446744073709551615", "--seed 0", "--level 2147483647"}) {
        support::TempDir dir;
        // The assets folder holds this one-object scene and nothing else, so a huge level number
        // is tried as a flag value without a template for it.
        dir.Write("assets/Scenes/Game.json", R"({"objects": [{"id": "cam", "name": "Main Camera"}]})");
        // The case's flags follow --frames 2, so the "--frames 1" case gives that flag twice, and
        // the run must accept the repetition.
        CliRun r = Deepline(
            std::string("--headless --frames 2 --assets ") + Quote(dir.file("assets")) + " " + args, dir);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    }
}

TEST(CoreCli, HelpAndVersionExitAtOnceWithStatusZero) {
    support::TempDir dir;
    CliRun help = Deepline("--help", dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--dt"), std::string::npos) << help.out;
    CliRun version = Deepline("--version", dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("deepline"), std::string::npos);
}

TEST(CoreCli, BrokenSceneExitsNonZeroNamingFileObjectAndField) {
    support::TempDir dir;
    // Only the middle element of the position is wrong, and the object has an id but no name, so
    // the message has to identify it by the id. Write returns the path that the message must
    // contain.
    std::string file =
        dir.Write("assets/Scenes/Game.json", R"({"objects": [{"id": "cam", "position": [0, "up", 0]}]})");
    CliRun r = Deepline("--headless --frames 3 --assets " + Quote(dir.file("assets")), dir);
    EXPECT_NE(r.status, 0);
    // A shell reports a process killed by signal n as 128 + n, for example 139 for a segmentation
    // fault, so a status below 128 means the program ended by itself.
    EXPECT_EQ(r.status < 128, true) << "crashed: " << r.err;
    for (std::string f : {file, std::string("object 'cam'"), std::string("field 'position'")})
        EXPECT_NE(r.err.find(f), std::string::npos) << "missing '" << f << "' in: " << r.err;
}

// The game's own assets with Level0 broken in one way: a headless race stops with status 2 and
// a message naming the level file.
TEST(CoreCli, BrokenLevelTemplateStopsAHeadlessRunWithStatusTwo) {
    using engine::Json;
    // breakIt edits the parsed level in place, and message is a fragment expected exactly once in
    // the error output.
    struct Case {
        const char* what;
        std::function<void(Json&)> breakIt;
        const char* message;
    };
    // Each edit leaves the file valid JSON, so the failure must come from reading the level's
    // content. 1e39 fits a double but exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {"wrong type", [](Json& j) { j["children"][0]["position"] = "up"; }, "field 'position'"},
        {"unknown template",
         [](Json& j) {
             j["children"].push_back({{"template", "Prefabs/NoSuch"}});
         },
         "no template 'Prefabs/NoSuch'"},
        {"cycle",
         [](Json& j) {
             // Level0 becomes its own child, the shortest possible cycle.
             j["children"].push_back({{"template", "Prefabs/Levels/Level0"}});
         },
         "contains itself"},
        {"float beyond range", [](Json& j) { j["children"][0]["position"][1] = 1e39; },
         "beyond the range of a 32-bit float"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        // The full asset tree is copied for each case, so the shipped files stay untouched and one
        // case's damage can't reach the next.
        std::filesystem::copy(DEEPLINE_SOURCE_ASSETS, dir.file("assets"),
                              std::filesystem::copy_options::recursive);
        std::string level = dir.file("assets/Resources/Prefabs/Levels/Level0.json");
        // The input stream is a temporary that closes at the end of this statement, before the
        // same path is opened for writing. The output stream below is likewise flushed and closed
        // before the game starts.
        Json j = Json::parse(std::ifstream(level));
        c.breakIt(j);
        std::ofstream(level) << j.dump(1);
        // Level numbers on the command line start at 1 while the template names start at 0, so
        // --level 1 is what loads the damaged Level0.json.
        CliRun r =
            Deepline("--headless --autoplay --quiet --level 1 --assets " + Quote(dir.file("assets")), dir);
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.out << r.err;
        EXPECT_NE(r.err.find("Level0.json"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out.find("race over"), std::string::npos) << c.what;
        // Said once, with nothing after it that blames something else.
        size_t first = r.err.find(c.message);
        // If the message was missing, first is npos and first + 1 wraps to 0. The search then
        // covers the whole text and finds nothing, so only the check above fails.
        EXPECT_EQ(r.err.find(c.message, first + 1), std::string::npos) << c.what << " said twice: " << r.err;
        EXPECT_EQ(r.err.find("has no finish line"), std::string::npos) << c.what << ": " << r.err;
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
    // Stops the test here on a wrong count, because the next line indexes the first element.
    ASSERT_EQ(nonEmpty.size(), 1u) << r.out;
    EXPECT_NE(nonEmpty[0].find("deepline"), std::string::npos) << nonEmpty[0];
}

// Counts overlapping matches, since the search moves on by one character: "aa" occurs twice in
// "aaa". The fragment must not be empty, as that would match at each position.
size_t Count(const std::string& text, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

// A data folder that cannot be made: the log file and the settings each say so once, with the
// real reason, on the console of a headless run too; the race is still played.
TEST(CoreCli, AnUnwritableDataFolderIsSaidOnceForEachFile) {
    support::TempDir dir;
    // A regular file in place of the folder makes file creation fail even for root, which removing
    // write permission would not.
    std::string blocker = dir.Write("blocker", "a file where the data folder should be");
    // Calls RunProcess directly because the Deepline helper would add its own, writable settings
    // path.
    CliRun r = support::RunProcess(Quote(DEEPLINE_BIN_DIR "/deepline") +
                                   " --headless --autoplay --settings " + Quote(blocker + "/settings.json"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, "cannot write the log file " + blocker + "/deepline.log"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "cannot save settings to " + blocker + "/settings.json"), 1u) << r.err;
    // One for each of the two messages above, so both must carry the system's reason.
    EXPECT_EQ(Count(r.err, "Not a directory"), 2u) << r.err;
    EXPECT_EQ(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

// A screenshot that cannot be written fails the run (status 4), and says why once.
TEST(CoreCli, AScreenshotThatCannotBeWrittenIsAFailureSaidOnce) {
    support::TempDir dir;
    // The settings path stays writable in the same temporary folder; only the screenshot's parent
    // folders are missing, so status 4 can be put down to the screenshot.
    std::string shot = dir.file("no/such/folder/x.png");
    CliRun r = Deepline("--headless --frames 2 --screenshot " + Quote(shot), dir);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(Count(r.err, "cannot write " + shot), 1u) << r.err;
    EXPECT_EQ(r.out.find("screenshot written"), std::string::npos) << r.out;
}

// No HOME and no entry in the password database: the run says that it keeps nothing, and keeps
// nothing (no ./deepline/ in the current folder).
TEST(CoreCli, WithoutAHomeFolderNothingIsKeptAndTheRunSaysSo) {
    // The user check comes first, so the shell is not started at all for an ordinary user.
    if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "needs root and setpriv to run as a user the password database does not know";
    support::TempDir dir;
    // The game runs as another user than the folder's owner. Without write access for that user
    // the folder would stay empty whatever the game tried, and the last check would prove nothing.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // XDG_DATA_HOME is removed along with HOME because it could name a data folder by itself, and
    // no --settings is passed for the same reason. The cd makes the temporary folder the current
    // one, where a relative path would leave its files.
    CliRun r = support::RunProcess("cd " + Quote(dir.path().string()) +
                                   " && env -u HOME -u XDG_DATA_HOME setpriv --reuid=54321 --regid=54321 "
                                   "--clear-groups " +
                                   Quote(DEEPLINE_BIN_DIR "/deepline") + " --headless --frames 3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("no home folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("keeps no settings, progress or log on disk"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "something was kept in the current folder";
}

}  // namespace
