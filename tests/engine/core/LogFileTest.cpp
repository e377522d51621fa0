// The log file: every line with its level, rotated at its size limit, and a path that cannot be
// written leaves the log working without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

// Paths that are no log file: each is refused at once (a FIFO would block the open forever),
// with what it is named.
TEST(LogFile, AFifoAFolderOrADanglingLinkIsRefusedAtOnceSayingWhatItIs) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm tests' file system has no FIFOs";
#endif
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "a FIFO, not a regular file"},
        {"folder", [](const std::string& p) { fs::create_directories(p); }, "a directory, not a file"},
        {"dangling link", [](const std::string& p) { fs::create_symlink("no/such/folder/x.log", p); },
         "a link to a folder that does not exist"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        FileLog guard;
        std::string path = dir.file("deepline.log");
        c.make(path);
        std::string error;
        EXPECT_FALSE(engine::Log::OpenFile(path, &error)) << c.name;
        EXPECT_NE(error.find(path + ": " + c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Four runs share one log that is about to rotate: it rotates once between them, and every line
// of every run is in the file or its rotated copy.
TEST(LogFile, RunsSharingALogRotateItOnceAndLoseNoLine) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm build cannot fork";
#endif
    support::TempDir dir;
    fs::path file = dir.path() / "deepline.log";
    const size_t limit = 64 * 1024;
    const int runs = 4, lines = 300;  // about 24 KB of new lines against 1 KB of room
    {
        FileLog guard;
        ASSERT_TRUE(engine::Log::OpenFile(file.string(), nullptr, limit, 3));
        while (fs::exists(file) && fs::file_size(file) < limit - 1024) engine::Log::Info("old history line");
    }
    std::vector<pid_t> children;
    for (int r = 0; r < runs; ++r) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            engine::Log::SetConsole(false);
            if (!engine::Log::OpenFile(file.string(), nullptr, limit, 3)) _exit(3);
            for (int i = 0; i < lines; ++i) engine::Log::Info("run {} line {:04}", r, i);
            engine::Log::CloseFile();
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string all =
        support::ReadFile(file.string()) + support::ReadFile((dir.path() / "deepline.1.log").string());
    for (int r = 0; r < runs; ++r)
        for (int i = 0; i < lines; ++i)
            ASSERT_NE(all.find(fmt::format("run {} line {:04}\n", r, i)), std::string::npos)
                << "lost run " << r << " line " << i;
    EXPECT_NE(all.find("old history line"), std::string::npos) << "the history before the runs is kept";
    EXPECT_FALSE(fs::exists(dir.path() / "deepline.2.log")) << "rotated more than once";
}

}  // namespace
