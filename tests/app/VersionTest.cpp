// `deepline --version`: the project version, and the commit when built from a git checkout.
#include <gtest/gtest.h>

#include "support/Harness.h"
#include "support/Process.h"

namespace {

using support::ShellQuote;

// The expected hash is read from git when the test runs, so the executable must have been built
// from the commit now checked out.
TEST(Version, PrintsTheProjectVersionAndTheCommit) {
    support::ProcessResult r = support::RunProcess(ShellQuote(DEEPLINE_BIN_DIR "/deepline") + " --version");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "deepline " DEEPLINE_VERSION;
    support::ProcessResult git =
        support::RunProcess("git -C " + ShellQuote(DEEPLINE_SOURCE_DIR) + " rev-parse --short=12 HEAD");
    if (git.status == 0 && !git.out.empty()) {
        std::string commit = git.out.substr(0, git.out.find('\n'));
        // A prefix test: text after the hash is left open here, and the next two checks pin the
        // output to one line.
        EXPECT_EQ(r.out.rfind(expected + " (commit " + commit, 0), 0u) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    } else {
        EXPECT_EQ(r.out, expected + "\n");
    }
}

TEST(Version, AFolderThatIsNoCheckoutGivesTheVersionAlone) {
    support::TempDir dir;
    std::string out = dir.file("Version.cpp");
    // The script runs directly through cmake -P; cmake needs the -D definitions before -P.
    // SOURCE_DIR is the temporary folder, where there is no commit to find.
    support::ProcessResult r = support::RunProcess(
        ShellQuote(DEEPLINE_CMAKE_COMMAND) + " -DSOURCE_DIR=" + ShellQuote(dir.path().string()) +
        " -DOUTPUT=" + ShellQuote(out) + " -DVERSION=9.8.7 -P " +
        ShellQuote(DEEPLINE_SOURCE_DIR "/cmake/WriteVersion.cmake"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = support::ReadFile(out);
    // The closing quote right after 9.8.7 proves that no commit was appended.
    EXPECT_NE(text.find("return \"deepline 9.8.7\";"), std::string::npos) << text;
}

}  // namespace
