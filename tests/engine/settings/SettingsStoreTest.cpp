/*
 * Exercises SettingsStore against real files in temporary folders: what it loads, what it refuses,
 * and what is on disk after each save. Most tests write a settings file, construct a store on it,
 * change a key, and then read the file back through a second store or as raw text. Loading happens
 * in the constructor, so the file and the log capture have to be in place before the store is
 * built. Some tests fork a child process, to get the id of a dead process or to kill a writer
 * partway through a save.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"
#include "support/Harness.h"

using engine::SettingsStore;

namespace {

// Binary mode keeps line ends as they are, so callers can compare exact bytes. A file that cannot
// be opened reads as empty text.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SettingsStore, IntsAndStringsSurviveANewStoreOnTheSameFile) {
    support::TempDir dir;
    // The folder "sub" does not exist yet; the store has to create it in order to save.
    std::string path = dir.file("sub/settings.json");
    {
        // The inner scope ends this store before the next one opens the file, so the values below
        // can only come from disk.
        SettingsStore s(path);
        EXPECT_FALSE(s.HasKey("Level"));
        EXPECT_EQ(s.GetInt("Level", 1), 1);
        s.SetInt("Level", 7);
        s.SetInt("min", INT32_MIN);
        // Quotes, a newline and a two-byte UTF-8 character: text that must be escaped or passed
        // through unharmed in JSON.
        s.SetString("name", "drill \"one\"\n\xc3\xa9");
        s.SetString("gone", "x");
        s.DeleteKey("gone");
    }
    SettingsStore s(path);
    EXPECT_EQ(s.GetInt("Level"), 7);
    EXPECT_EQ(s.GetInt("min"), INT32_MIN);
    EXPECT_EQ(s.GetString("name"), "drill \"one\"\n\xc3\xa9");
    EXPECT_FALSE(s.HasKey("gone"));
    // Asking for the other kind gives the default.
    EXPECT_EQ(s.GetInt("name", -5), -5);
    EXPECT_EQ(s.GetString("Level", "d"), "d");
}

TEST(SettingsStore, ThroughTheEngineFacade) {
    support::Harness h;
    engine::Settings::SetInt("no_ads", 1);
    // Opened while the harness is still running, so the facade's write must already be on disk and
    // not wait for shutdown.
    SettingsStore again(h.settingsPath());
    EXPECT_EQ(again.GetInt("no_ads"), 1);
}

// What the player keeps from a settings file, and what the log says about it.
struct FileCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    // -1 stands for a level that is absent or cannot be read as an integer.
    int level;            // GetInt("Level", -1) after loading
    bool setAside;        // the file is moved aside whole
    const char* log;      // a fragment the log must hold
    // Compared as parsed JSON, so text must be valid JSON wherever this is set.
    const char* keptKey;  // a key whose value must survive a save untouched (or null)
};

class SettingsFile : public ::testing::TestWithParam<FileCase> {};

// Each case is loaded, checked against the log, saved with one more key and loaded again. A
// damaged file is moved aside byte for byte and a fresh one started; a sound file with odd values
// stays in place and those values are written back.
TEST_P(SettingsFile, KeepsWhatItCanAndSaysWhy) {
    const FileCase& c = GetParam();
    support::TempDir dir;
    std::string path = dir.Write("settings.json", c.text);
    // The constructor below does the loading and logging, so the capture has to exist first.
    engine::LogCapture log;
    engine::Log::SetConsole(false);
    SettingsStore s(path);
    EXPECT_EQ(s.GetInt("Level", -1), c.level);
    EXPECT_TRUE(log.Contains(c.log)) << "log lacks: " << c.log;
    if (c.setAside) {
        EXPECT_EQ(s.setAsidePath(), path + ".damaged.1");
        EXPECT_EQ(ReadAll(path + ".damaged.1"), c.text);
        EXPECT_TRUE(log.Contains("settings file " + path + " is damaged"));
    } else {
        EXPECT_TRUE(s.setAsidePath().empty());
    }
    // The store goes on and writes a sound file that keeps what it did not read.
    s.SetInt("Other", 3);
    // A second store proves the save left a loadable file, and that Level reads the same as before
    // it.
    SettingsStore again(path);
    EXPECT_EQ(again.GetInt("Other"), 3);
    EXPECT_EQ(again.GetInt("Level", -1), c.level);
    if (c.keptKey) {
        auto before = nlohmann::json::parse(c.text);
        auto after = nlohmann::json::parse(ReadAll(path));
        EXPECT_EQ(after[c.keptKey], before[c.keptKey]);
    }
}

// The first four files are unusable as a whole and set aside. Oversized is valid JSON but 11 bytes
// over the limit, from the key, quotes and braces around its padding. In the rest a single value
// is at fault: 18446744073709551615 and 4294967296 do not fit 32 bits, while the text "2" still
// reads as 2 and "two" gives the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        FileCase{"Torn", R"({"Level": 4, "na)", -1, true, "(not valid JSON)", nullptr},
        FileCase{"Empty", "", -1, true, "(not valid JSON)", nullptr},
        FileCase{"NotAnObject", "[1, 2]", -1, true, "(not a JSON object)", nullptr},
        FileCase{"Oversized", "{\"pad\": \"" + std::string(SettingsStore::kMaxFileBytes, 'x') + "\"}", -1,
                 true, "more than the limit of 1048576", nullptr},
        FileCase{"OneKeyOfAnotherType", R"({"Level": 2, "Volume": 0.5})", 2, false, "key 'Volume' holds 0.5",
                 "Volume"},
        FileCase{"FloatLevel", R"({"Level": 1.5})", -1, false, "key 'Level' holds 1.5", "Level"},
        FileCase{"NestedValue", R"({"Level": 1, "keys": {"a": [1, null]}})", 1, false, "key 'keys' holds",
                 "keys"},
        FileCase{"HugeUnsigned", R"({"Level": 18446744073709551615})", -1, false,
                 "neither a 32-bit integer nor a string", "Level"},
        FileCase{"OutOfInt32", R"({"Level": 4294967296, "b": true})", -1, false, "key 'b' holds true",
                 "Level"},
        FileCase{"LevelAsText", R"({"Level": "2"})", 2, false, "read as the integer 2", "Level"},
        FileCase{"LevelAsWords", R"({"Level": "two"})", -1, false, "not an integer; using -1", "Level"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(SettingsStore, EachDamagedFileGetsItsOwnSetAsideCopyAndTheNewestAreKept) {
    support::TempDir dir;
    std::string path = dir.file("settings.json");
    engine::LogCapture log;
    engine::Log::SetConsole(false);
    // Two rounds more than the store keeps, so exactly copies 1 and 2 must be gone at the end.
    const int rounds = SettingsStore::kKeptSetAsideCopies + 2;
    for (int i = 1; i <= rounds; ++i) {
        // Different text each round lets the second loop tell which damaged file ended up in which
        // copy.
        dir.Write("settings.json", "broken " + std::to_string(i));
        SettingsStore s(path);
        // Numbers keep rising even after old copies are removed; a freed number is not used again
        // here.
        EXPECT_EQ(s.setAsidePath(), path + ".damaged." + std::to_string(i));
    }
    for (int i = 1; i <= rounds; ++i) {
        std::string copy = path + ".damaged." + std::to_string(i);
        if (i <= rounds - SettingsStore::kKeptSetAsideCopies)
            EXPECT_FALSE(std::filesystem::exists(copy)) << copy;
        else
            EXPECT_EQ(ReadAll(copy), "broken " + std::to_string(i));
    }
}

TEST(SettingsStore, AFileThatCannotBeReadIsLeftInPlaceAndNotSavedOver) {
    support::TempDir dir;
    // A folder where the file should be: it opens but cannot be read (also as root).
    std::string path = dir.file("settings.json");
    std::filesystem::create_directories(path);
    // Makes the folder non-empty, and its survival is checked at the end to show that nothing was
    // replaced.
    dir.Write("settings.json/keep", "x");
    engine::LogCapture log;
    engine::Log::SetConsole(false);
    SettingsStore s(path);
    EXPECT_TRUE(s.readFailed());
    EXPECT_TRUE(s.setAsidePath().empty());
    EXPECT_TRUE(log.Contains("cannot read settings file " + path));
    EXPECT_FALSE(log.Contains("damaged"));
    s.SetInt("Level", 4);
    // The value is held in memory for this run although it cannot be saved.
    EXPECT_EQ(s.GetInt("Level"), 4);
    EXPECT_FALSE(s.Save());
    // Said once, at the load: not again at each save that is refused.
    EXPECT_EQ(log.Count("cannot read settings file " + path), 1u);
    EXPECT_TRUE(log.Contains("nothing is saved over it"));
    EXPECT_FALSE(log.Contains("not saving settings to " + path));
    EXPECT_TRUE(std::filesystem::exists(dir.file("settings.json/keep")));
}

TEST(SettingsStore, TemporariesOfDeadProcessesAreRemovedOnStart) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm build cannot fork a process that then dies";
#endif
    support::TempDir dir;
    // The child exits at once and waitpid reaps it, which leaves a process id that no longer
    // belongs to a running process.
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    std::string path = dir.Write("settings.json", R"({"Level": 1})");
    std::string stale = dir.Write("settings.json.tmp." + std::to_string(dead), "{");
    // The parent of the test process is alive and is not the process building the store, so its
    // temporary must be treated as in use.
    std::string live = dir.Write("settings.json.tmp." + std::to_string(getppid()), "{");
    std::string other = dir.Write("other.json.tmp." + std::to_string(dead), "{");
    SettingsStore s(path);
    EXPECT_EQ(s.GetInt("Level"), 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));   // its process may be saving right now
    EXPECT_TRUE(std::filesystem::exists(other));  // not ours
}

TEST(SettingsStore, ASymlinkedFileIsWrittenThroughToItsTarget) {
    support::TempDir dir;
    std::string real = dir.Write("data/real.json", R"({"Level": 1})");
    std::string link = dir.file("settings.json");
    // The target is relative, so it has to be resolved from the link's own folder, not from the
    // working directory.
    std::filesystem::create_symlink("data/real.json", link);
    {
        SettingsStore s(link);
        EXPECT_EQ(s.GetInt("Level"), 1);
        s.SetInt("Level", 5);
    }
    // Renaming a new file onto the link itself would replace it with a plain file and leave the
    // real one stale.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(nlohmann::json::parse(ReadAll(real))["Level"], 5);
}

TEST(SettingsStore, SaveRefusesTextTheLoaderWouldSetAside) {
    support::TempDir dir;
    std::string path = dir.file("settings.json");
    engine::LogCapture log;
    engine::Log::SetConsole(false);
    SettingsStore s(path);
    s.SetInt("Level", 2);
    // The value alone is as long as the whole file may be, so with its key and quotes the text
    // must exceed the limit.
    EXPECT_FALSE(s.SetString("pad", std::string(SettingsStore::kMaxFileBytes, 'x')));
    EXPECT_TRUE(log.Contains("more than the limit"));
    EXPECT_EQ(SettingsStore(path).GetInt("Level"), 2);  // the last good file stays
    // The refused value is not kept, so it does not block the saves after it.
    EXPECT_FALSE(s.HasKey("pad"));
    EXPECT_TRUE(s.SetInt("Level", 3));
    EXPECT_EQ(SettingsStore(path).GetInt("Level"), 3);
    // Text that is not UTF-8 cannot be written as JSON: refused the same way.
    EXPECT_FALSE(s.SetString("name", "\xff\xfe"));
    EXPECT_FALSE(s.HasKey("name"));
    EXPECT_TRUE(s.SetInt("Level", 4));
    EXPECT_EQ(SettingsStore(path).GetInt("Level"), 4);
}

// SetStringSaved must undo itself when the save fails, whatever the slot held: nothing, a string
// or an integer. Each case takes a snapshot of memory and file, tries a value that is too large,
// and expects the same snapshot back.
TEST(SettingsStore, AStringThatCannotBeSavedLeavesTheStoreAsItWas) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> before;  // what "slot" held
    };
    const std::vector<Case> cases{
        {"absent", [](SettingsStore&) {}},
        {"a string", [](SettingsStore& s) { s.SetString("slot", "old"); }},
        {"an integer", [](SettingsStore& s) { s.SetInt("slot", 7); }},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        const std::string path = dir.file("settings.json");
        engine::LogCapture log;
        engine::Log::SetConsole(false);
        SettingsStore s(path);
        s.SetInt("Level", 2);
        c.before(s);
        const std::string fileBefore = ReadAll(path);
        const bool had = s.HasKey("slot");
        // Both getters are recorded because the type must be restored too: an old integer 7 has to
        // read as 7 again and not as text.
        const std::string text = s.GetString("slot", "none");
        const int number = s.GetInt("slot", -1);

        EXPECT_FALSE(s.SetStringSaved("slot", std::string(SettingsStore::kMaxFileBytes, 'x'))) << c.name;
        EXPECT_TRUE(log.Contains("more than the limit")) << c.name;
        EXPECT_EQ(s.HasKey("slot"), had) << c.name;
        EXPECT_EQ(s.GetString("slot", "none"), text) << c.name;
        EXPECT_EQ(s.GetInt("slot", -1), number) << c.name;
        EXPECT_EQ(ReadAll(path), fileBefore) << c.name;

        // Nothing is left behind to fail the next save, and a value that fits is saved.
        s.SetInt("Level", 3);
        // Level is changed first, so the reread shows that both the plain save and this one went
        // through.
        EXPECT_TRUE(s.SetStringSaved("slot", "small")) << c.name;
        SettingsStore reread(path);
        EXPECT_EQ(reread.GetInt("Level"), 3) << c.name;
        EXPECT_EQ(reread.GetString("slot"), "small") << c.name;
    }
    // With an empty path there is no file, so the file size limit does not apply.
    EXPECT_TRUE(SettingsStore("").SetStringSaved("slot", std::string(SettingsStore::kMaxFileBytes, 'x')));
}

// The two ends of the 32-bit range must load as they are; one step further would be out of range.
TEST(SettingsStore, LargestIntsLoad) {
    support::TempDir dir;
    std::string path = dir.Write("settings.json", R"({"max": 2147483647, "min": -2147483648})");
    SettingsStore s(path);
    EXPECT_EQ(s.GetInt("max"), INT32_MAX);
    EXPECT_EQ(s.GetInt("min"), INT32_MIN);
    EXPECT_TRUE(s.setAsidePath().empty());
}

TEST(SettingsStore, WriteKilledMidwayLeavesTheOldOrTheNewFile) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm build cannot fork a writer to kill";
#endif
    support::TempDir dir;
    std::string path = dir.file("settings.json");
    // Large enough that a half-written file would clearly show as broken JSON or a short pad.
    const std::string big(64 * 1024, 'x');
    {
        SettingsStore s(path);
        s.SetString("pad", big);
        s.SetInt("gen", 0);
    }
    // A writer killed at each point of a save: before the rename the old file stands whole,
    // from the rename on the new one.
    using Stage = SettingsStore::WriteStage;
    // Stages in the order a save passes through them; renamed tells whether the new file has taken
    // the old one's place by then.
    const struct {
        Stage stage;
        bool renamed;
    } points[] = {{Stage::Opened, false},
                  {Stage::HalfWritten, false},
                  {Stage::Written, false},
                  {Stage::Synced, false},
                  {Stage::Renamed, true}};
    int gen = 0;
    for (const auto& point : points) {
        // Each writer is a separate process, so the kill and the hook, set only in the child,
        // leave the test process untouched.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore s(path);
            SettingsStore::SetWriteHookForTests([&](Stage reached) {
                // SIGKILL cannot be caught, so no destructor or cleanup runs, much as in a real
                // crash.
                if (reached == point.stage) ::kill(::getpid(), SIGKILL);
            });
            s.SetInt("gen", gen + 1);
            _exit(0);  // not reached: the hook kills the writer
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Confirms that the hook fired. A child that got past the save would exit normally, and
        // the case would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << static_cast<int>(point.stage);
        // Each child tries to write gen + 1. The first four die before the rename, so gen stays 0;
        // the fifth leaves 1 on disk.
        if (point.renamed) ++gen;
        // Parsed without exceptions, so a torn file gives a discarded value and a message naming
        // the stage.
        auto j = nlohmann::json::parse(ReadAll(path), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "torn settings file at stage " << static_cast<int>(point.stage);
        EXPECT_EQ(j["pad"], big);
        EXPECT_EQ(j["gen"], gen) << "stage " << static_cast<int>(point.stage);
    }
    // Building this store also clears temporaries of dead writers, which the loop over the folder
    // relies on.
    SettingsStore s(path);
    EXPECT_TRUE(s.setAsidePath().empty());
    EXPECT_EQ(s.GetInt("gen"), 1);
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
            << "a killed writer's temporary file stayed: " << entry.path();
}

// Depth 3 gives [[[]]], so the text is 2 * depth bytes long.
std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A value nested deeper than any settings of ours is kept as found, never walked: neither the
// load nor the save recurses into it, and the file written does not grow with its depth.
TEST(SettingsStore, DeeplyNestedValuesNeitherCrashNorBlockSaves) {
    // The last depth fills the file almost to the limit: its brackets take kMaxFileBytes - 80
    // bytes, and the 37 bytes around them, or 46 once saved one key a line, still fit.
    for (size_t depth : {size_t(730), size_t(1000), size_t(50000), SettingsStore::kMaxFileBytes / 2 - 40}) {
        support::TempDir dir;
        const std::string value = Nested(depth);
        const std::string text = R"({"Level": 2, "LevelNumber": 3, "x": )" + value + "}";
        std::string path = dir.Write("settings.json", text);
        engine::LogCapture log;
        engine::Log::SetConsole(false);
        SettingsStore s(path);
        EXPECT_TRUE(s.setAsidePath().empty()) << depth;
        EXPECT_EQ(s.GetInt("Level"), 2) << depth;
        EXPECT_TRUE(log.Contains(
            fmt::format("key 'x' nests {} deep, more than the limit of {}", depth, SettingsStore::kMaxDepth)))
            << depth;
        ASSERT_TRUE(s.SetInt("Level", 4)) << "progress must still be saved at depth " << depth;
        std::string saved = ReadAll(path);
        // Allows for the new line breaks and indents only; indenting by depth would add far more
        // than 64 bytes.
        EXPECT_LT(saved.size(), text.size() + 64) << depth;
        EXPECT_NE(saved.find(value), std::string::npos) << "the value is written back as it was";
        EXPECT_EQ(SettingsStore(path).GetInt("Level"), 4);
    }
}

TEST(SettingsStore, TheFileIsWrittenOneKeyALineReadableAsPlainJson) {
    support::TempDir dir;
    std::string path = dir.Write("settings.json", R"({"keys": {"a": [1, {"b": null}]}, "Volume": 0.5})");
    {
        SettingsStore s(path);
        s.SetInt("Level", 3);
        s.SetString("name", "drill \"one\"\n");
    }
    // Keys come out in byte order, capitals before small letters, and a nested value stays on its
    // key's line.
    EXPECT_EQ(ReadAll(path),
              "{\n  \"Level\": 3,\n  \"Volume\": 0.5,\n  \"keys\": {\"a\": [1, {\"b\": null}]},\n"
              "  \"name\": \"drill \\\"one\\\"\\n\"\n}\n");
    auto j = nlohmann::json::parse(ReadAll(path));
    EXPECT_EQ(j["keys"]["a"][1]["b"], nullptr);
    SettingsStore s("");
    EXPECT_TRUE(s.SetInt("a", 1));
    support::TempDir empty;
    SettingsStore none(empty.file("settings.json"));
    // Clearing a store whose file does not exist still writes one, holding an empty object.
    none.DeleteAll();
    EXPECT_EQ(ReadAll(empty.file("settings.json")), "{}\n");
}

TEST(SettingsStore, FindIntTellsAnUnreadableValueFromAStoredZero) {
    support::TempDir dir;
    std::string path =
        dir.Write("settings.json", R"({"zero": 0, "text": "12", "float": 2.5, "big": 4294967296,
        "yes": true, "none": null, "obj": {}})");
    engine::Log::SetConsole(false);
    SettingsStore s(path);
    EXPECT_EQ(s.FindInt("zero"), 0);
    EXPECT_EQ(s.FindInt("text"), 12);
    // 4294967296 is 2 to the 32nd, so "big" must count as unreadable rather than wrap round to 0.
    for (const char* key : {"float", "big", "yes", "none", "obj", "absent"})
        EXPECT_EQ(s.FindInt(key), std::nullopt) << key;
    // A value that is not usable as an integer can still be shown as its JSON text.
    EXPECT_EQ(s.ValueText("float"), "2.5");
    EXPECT_EQ(s.ValueText("obj"), "{}");
}

// Files that would block a plain open or read: each is named for what it is, and the store
// neither hangs on it nor saves over it.
TEST(SettingsStore, AFifoADeviceOrAFolderIsRefusedWithoutBlocking) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm tests' file system has no FIFOs or devices";
#endif
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* kind;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a FIFO"},
        {"device link", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "a character device"},
        {"folder", [](const std::string& p) { std::filesystem::create_directories(p); }, "a directory"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        std::string path = dir.file("settings.json");
        // The path has to be occupied before the store is built, since the constructor is what
        // could hang.
        c.make(path);
        engine::LogCapture log;
        engine::Log::SetConsole(false);
        SettingsStore s(path);
        EXPECT_TRUE(s.readFailed()) << c.name;
        EXPECT_TRUE(log.Contains(std::string("cannot read settings file ") + path + ": " + c.kind)) << c.name;
        // After a failed read, saves are refused, so the setter returns false.
        EXPECT_FALSE(s.SetInt("Level", 1)) << c.name;
    }
}

TEST(SettingsStore, AnUnwritableFolderIsReportedOnceNotAtEverySave) {
    support::TempDir dir;
    // A plain file stands where the settings folder should be, so the folder cannot be created and
    // each save fails.
    dir.Write("blocker", "a file, not a folder");
    engine::LogCapture log;
    engine::Log::SetConsole(false);
    SettingsStore s(dir.file("blocker/settings.json"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.SetInt("Level", i));
    EXPECT_EQ(log.Count("cannot save settings"), 1u);
    // The last of the values 0, 1 and 2 stays. Unlike text that is too large or not UTF-8, a value
    // that merely could not reach the disk is not rolled back.
    EXPECT_EQ(s.GetInt("Level"), 2) << "a disk error keeps the value for this run";
}

TEST(SettingsStore, InMemoryStoreNeverTouchesTheDisk) {
    SettingsStore s("");
    s.SetInt("a", 1);
    // With no path there is nothing to write, and that counts as success.
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(s.GetInt("a"), 1);
}

TEST(SettingsStore, SaveToAnUnwritablePlaceReportsFalse) {
    support::TempDir dir;
    dir.Write("blocker", "a file, not a folder");
    engine::LogCapture log;
    SettingsStore s(dir.file("blocker/settings.json"));
    s.SetInt("a", 1);
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(log.Contains("cannot save settings"));
    EXPECT_FALSE(log.Contains("No such file or directory"));  // the folder's own error is named
    EXPECT_EQ(s.GetInt("a"), 1);                              // still readable in memory
}

TEST(SettingsStore, OnSavedFollowsEverySaveThatReachedTheDiskOnly) {
    support::TempDir dir;
    std::string path = dir.file("settings.json");
    SettingsStore s(path);
    std::vector<int> seenOnDisk;
    // The hook reads the file itself, so a call made before the new file is in place would record
    // the old level or fail to parse.
    s.SetOnSaved([&] { seenOnDisk.push_back(nlohmann::json::parse(ReadAll(path))["Level"].get<int>()); });
    s.SetInt("Level", 2);
    s.SetInt("Level", 3);
    // Two entries for two sets: each setter saves at once and runs the hook exactly once.
    EXPECT_EQ(seenOnDisk, (std::vector<int>{2, 3})) << "the file holds the new value when the hook runs";

    dir.Write("blocker", "a file, not a folder");
    engine::LogCapture log;
    SettingsStore failing(dir.file("blocker/settings.json"));
    bool called = false;
    failing.SetOnSaved([&] { called = true; });
    failing.SetInt("Level", 1);
    EXPECT_FALSE(called) << "a failed save is not reported as saved";
}

}  // namespace
