// The log file: every line with its level, rotated at its size limit, and a path that cannot be
// written leaves the log working without it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "support/Harness.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

struct FileLog {
    FileLog() { engine::Log::SetConsole(false); }
    ~FileLog() { engine::Log::CloseFile(); }
};

TEST(LogFile, LinesCarryTheirLevelAndTheFolderIsMade) {
    support::TempDir dir;
    FileLog guard;
    fs::path file = dir.path() / "data" / "deepline" / "deepline.log";
    std::string error;
    ASSERT_TRUE(engine::Log::OpenFile(file.string(), &error)) << error;
    engine::Log::Info("loaded level {}", 2);
    engine::Log::Warning("the window lost its context");
    engine::Log::Error("settings file is damaged");
    engine::Log::CloseFile();
    std::string text = support::ReadFile(file.string());
    for (const char* line : {"[info] loaded level 2\n", "[warning] the window lost its context\n",
                             "[error] settings file is damaged\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing '" << line << "' in:\n" << text;
    // Closed: later lines no longer reach the file.
    engine::Log::Error("after the close");
    EXPECT_EQ(support::ReadFile(file.string()).find("after the close"), std::string::npos);
}

TEST(LogFile, RotatesAtItsSizeLimitKeepingTheNewestFiles) {
    support::TempDir dir;
    FileLog guard;
    fs::path file = dir.path() / "deepline.log";
    const size_t limit = 2000;
    ASSERT_TRUE(engine::Log::OpenFile(file.string(), nullptr, limit, 2));
    // About 80 bytes a line: 200 lines fill the file and its two older copies several times over.
    for (int i = 0; i < 200; ++i)
        engine::Log::Info("line {:03} of the rotation test, padded to a steady length", i);
    engine::Log::CloseFile();

    fs::path first = dir.path() / "deepline.1.log", second = dir.path() / "deepline.2.log";
    for (const fs::path& p : {file, first, second}) {
        ASSERT_TRUE(fs::exists(p)) << p;
        EXPECT_LE(fs::file_size(p), limit) << p;
    }
    for (const fs::path& p : {first, second})
        EXPECT_GT(fs::file_size(p), limit - 100) << p << " was rotated before it was full";
    EXPECT_FALSE(fs::exists(dir.path() / "deepline.3.log")) << "only two older files are kept";
    // The newest line is in the current file, the older ones shifted up in order.
    std::string current = support::ReadFile(file.string()), older = support::ReadFile(first.string()),
                oldest = support::ReadFile(second.string());
    EXPECT_NE(current.find("line 199 "), std::string::npos);
    EXPECT_EQ(current.find("line 000 "), std::string::npos);
    ASSERT_NE(older.find("[info] line "), std::string::npos);
    int newestOlder = std::stoi(older.substr(older.rfind("] line ") + 7, 3));
    int newestOldest = std::stoi(oldest.substr(oldest.rfind("] line ") + 7, 3));
    EXPECT_LT(newestOldest, newestOlder);
    EXPECT_LT(newestOlder, 199);
}

TEST(LogFile, AnUnwritablePathIsReportedAndTheLogGoesOn) {
    support::TempDir dir;
    FileLog guard;
    // A regular file where the folder should be: no user, root included, can make the log there.
    std::string blocker = dir.Write("blocker", "not a folder");
    std::string error;
    EXPECT_FALSE(engine::Log::OpenFile(blocker + "/deepline.log", &error));
    EXPECT_NE(error.find(blocker), std::string::npos) << error;
    engine::LogCapture capture;
    engine::Log::Error("still logged");
    EXPECT_TRUE(capture.Contains("still logged"));
}

}  // namespace
