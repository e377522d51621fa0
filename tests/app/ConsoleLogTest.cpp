// What a run shows on the console and keeps in the log file: headless runs print their result and
// errors, a window adds warnings, --verbose adds information lines, and the log file beside the
// settings file holds every line with its level whatever the console shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/Harness.h"
#include "support/Process.h"

namespace {

using support::ShellQuote;

struct ConsoleCase {
    const char* name;
    const char* flags;
    bool unwritableLog;  // settings and log file under a regular file: an error for each, once
    bool damagedSettings;
    bool info, warning, error;  // expected on the console
};

support::ProcessResult RunCase(const ConsoleCase& c, const support::TempDir& dir, const char* env) {
    std::string settings = dir.file("data/settings.json");
    if (c.unwritableLog) settings = dir.Write("blocker", "a file, not a folder") + "/settings.json";
    if (c.damagedSettings) dir.Write("data/settings.json", "{ not json");
    return support::RunProcess(std::string(env) + " " + ShellQuote(DEEPLINE_BIN_DIR "/deepline") +
                               " --autoplay --seed 7 --settings " + ShellQuote(settings) + " " + c.flags);
}

void Check(const ConsoleCase& c, const support::ProcessResult& r) {
    EXPECT_EQ(r.err.find("[info]") != std::string::npos, c.info) << c.name << ":\n" << r.err;
    EXPECT_EQ(r.err.find("[warning]") != std::string::npos, c.warning) << c.name << ":\n" << r.err;
    EXPECT_EQ(r.err.find("[error]") != std::string::npos, c.error) << c.name << ":\n" << r.err;
}

TEST(ConsoleLog, HeadlessRunsPrintTheResultAndErrors) {
    const ConsoleCase cases[] = {
        {"plain", "--headless", false, false, false, false, false},
        {"verbose", "--headless --verbose", false, false, true, false, false},
        {"damaged settings", "--headless", false, true, false, false, true},
        {"unwritable log", "--headless", true, false, false, false, true},
        {"unwritable log, verbose", "--headless --verbose", true, false, true, false, true},
    };
    for (const ConsoleCase& c : cases) {
        support::TempDir dir;
        support::ProcessResult r = RunCase(c, dir, "env -u DISPLAY -u WAYLAND_DISPLAY");
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_NE(r.out.find("deepline: race over: "), std::string::npos) << c.name << ": " << r.out;
        Check(c, r);
        if (c.unwritableLog) continue;
        // The log file has every line, with its level, whatever the console showed.
        std::string log = support::ReadFile(dir.file("data/deepline.log"));
        EXPECT_NE(log.find("] [info] deepline "), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find("] [info] Bot drill stroke"), std::string::npos) << c.name;
        if (c.damagedSettings) {
            EXPECT_NE(log.find("] [error] settings file"), std::string::npos) << log;
        }
    }
}

TEST(WindowConsole, AWindowShowsWarningsAndErrorsButInformationOnlyWhenVerbose) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    const ConsoleCase cases[] = {
        {"plain", "--frames 90", false, false, false, false, false},
        {"unwritable log", "--frames 90", true, false, false, false, true},
        {"unwritable log, quiet", "--frames 90 --quiet", true, false, false, false, true},
        {"verbose", "--frames 90 --verbose", false, false, true, false, false},
    };
    for (const ConsoleCase& c : cases) {
        support::TempDir dir;
        support::ProcessResult r = RunCase(c, dir, "");
        ASSERT_EQ(r.status == 0 || r.status == 5, true) << c.name << ": " << r.err;  // 5: race not over yet
        Check(c, r);
        if (!c.unwritableLog) {
            EXPECT_NE(support::ReadFile(dir.file("data/deepline.log")).find("] [info] deepline "),
                      std::string::npos)
                << c.name;
        }
    }
}

}  // namespace
