#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/settings/SettingsStore.h"
#include "support/Harness.h"

using engine::SettingsStore;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SettingsStore, IntsAndStringsSurviveANewStoreOnTheSameFile) {
    support::TempDir dir;
    std::string path = dir.file("sub/settings.json");
    {
        SettingsStore s(path);
        EXPECT_FALSE(s.HasKey("Level"));
        EXPECT_EQ(s.GetInt("Level", 1), 1);
        s.SetInt("Level", 7);
        s.SetInt("min", INT32_MIN);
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
    SettingsStore again(h.settingsPath());
    EXPECT_EQ(again.GetInt("no_ads"), 1);
}

struct DamagedCase {
    const char* name;
    const char* text;
};

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsSetAsideWithALoggedErrorAndDefaultsUsed) {
    support::TempDir dir;
    std::string path = dir.Write("settings.json", GetParam().text);
    engine::LogCapture log;
    engine::Log::SetConsole(false);
    SettingsStore s(path);
    EXPECT_FALSE(s.HasKey("Level"));
    EXPECT_EQ(s.GetInt("Level", 1), 1);
    EXPECT_EQ(s.setAsidePath(), path + ".damaged");
    EXPECT_EQ(ReadAll(path + ".damaged"), GetParam().text);
    EXPECT_TRUE(log.Contains("settings file " + path + " is damaged"));
    // The store works from defaults and writes a sound file again.
    s.SetInt("Level", 3);
    EXPECT_EQ(SettingsStore(path).GetInt("Level"), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile,
                         ::testing::Values(DamagedCase{"Torn", R"({"Level": 4, "na)"},
                                           DamagedCase{"Empty", ""}, DamagedCase{"NotAnObject", "[1, 2]"},
                                           DamagedCase{"FloatValue", R"({"Level": 1.5})"},
                                           DamagedCase{"NestedValue", R"({"Level": {"a": 1}})"},
                                           DamagedCase{"HugeUnsigned", R"({"Level": 18446744073709551615})"},
                                           DamagedCase{"OutOfInt32", R"({"Level": 4294967296})"}),
                         [](const auto& i) { return std::string(i.param.name); });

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
    const std::string big(64 * 1024, 'x');  // large enough for a write to be caught halfway
    {
        SettingsStore s(path);
        s.SetString("pad", big);
        s.SetInt("gen", 0);
    }
    for (int round = 0; round < 5; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore s(path);
            for (int gen = 1;; ++gen) s.SetInt("gen", gen);
        }
        usleep(20000 + round * 7000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        auto j = nlohmann::json::parse(ReadAll(path), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "torn settings file after round " << round;
        EXPECT_EQ(j["pad"], big);
        EXPECT_TRUE(j["gen"].is_number_integer());
    }
    SettingsStore s(path);
    EXPECT_TRUE(s.setAsidePath().empty());
    EXPECT_GT(s.GetInt("gen"), 0);
}

TEST(SettingsStore, InMemoryStoreNeverTouchesTheDisk) {
    SettingsStore s("");
    s.SetInt("a", 1);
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
    EXPECT_EQ(s.GetInt("a"), 1);  // still readable in memory
}

TEST(SettingsStore, OnSavedFollowsEverySaveThatReachedTheDiskOnly) {
    support::TempDir dir;
    std::string path = dir.file("settings.json");
    SettingsStore s(path);
    std::vector<int> seenOnDisk;
    s.SetOnSaved([&] { seenOnDisk.push_back(nlohmann::json::parse(ReadAll(path))["Level"].get<int>()); });
    s.SetInt("Level", 2);
    s.SetInt("Level", 3);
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
