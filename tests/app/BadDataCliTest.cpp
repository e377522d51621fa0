// Files a hostile or unlucky user can hand the game, tried as they would be: from the shell,
// on the built executable. Each gives a clear message naming the file and a status that says
// it failed, or plays with the player's progress kept; none crashes, hangs or takes the memory
// it announces. Every run is under `timeout`, so a hang fails the test instead of blocking it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/Harness.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;
using support::ShellQuote;

// Runs deepline with `args` in `cwd` under a 20 s timeout (status 124 when it hangs).
support::ProcessResult Deepline(const std::string& args, const std::string& cwd = ".") {
    return support::RunProcess("cd " + ShellQuote(cwd) + " && timeout -k 2 20 " +
                               ShellQuote(DEEPLINE_BIN_DIR "/deepline") + " " + args);
}

// The game's own assets, copied so that one file can be broken.
std::string CopyOfAssets(const support::TempDir& dir) {
    std::string assets = dir.file("assets");
    fs::copy(DEEPLINE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    return assets;
}

std::string Chunk(const char* type, const std::string& body) {
    std::string c;
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) c += static_cast<char>((n >> s) & 0xff);
    return c + type + body + std::string(4, '\0');
}

struct BrokenAsset {
    const char* name;
    std::function<void(const std::string& assets)> breakIt;
    std::vector<std::string> says;
};

// A broken file among the game's assets ends a headless race with status 2 and one message
// naming the file and what is wrong.
TEST(BadDataCli, ABrokenAssetFileStopsTheRunNamingIt) {
    const BrokenAsset cases[] = {
        {"texture of 100000 x 100000 with no PNG",
         [](const std::string& a) {
             std::ofstream(a + "/Textures/Levels/Sky0.json")
                 << R"({"type": "Texture2D", "fields": {"m_width": 100000, "m_height": 100000}})";
         },
         {"Sky0.json", "field 'm_width'", "more than the limit of 4096"}},
        {"PNG of 23000 x 23000",
         [](const std::string& a) {
             std::string ihdr = std::string("\x00\x00\x59\xd8\x00\x00\x59\xd8\x08\x00\x00\x00\x00", 13);
             std::ofstream(a + "/Textures/Levels/Sky0.png", std::ios::binary)
                 << std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", "x") +
                        Chunk("IEND", "");
         },
         {"Sky0.png", "23000 x 23000 pixels, more than the limit of 4096 x 4096"}},
        {"PNG that is a folder",
         [](const std::string& a) {
             fs::remove(a + "/Textures/Levels/Sky0.png");
             fs::create_directories(a + "/Textures/Levels/Sky0.png");
         },
         {"Sky0.png", "is a directory, not a file"}},
        {"sound that is a folder",
         [](const std::string& a) {
             fs::remove(a + "/Sounds/Click.ogg");
             fs::create_directories(a + "/Sounds/Click.ogg");
         },
         {"Click.ogg", "is a directory, not a file"}},
        {"sound linked to /dev/zero",
         [](const std::string& a) {
             fs::remove(a + "/Sounds/Click.ogg");
             fs::create_symlink("/dev/zero", a + "/Sounds/Click.ogg");
         },
         {"Click.ogg", "is a character device, not a regular file"}},
        {"level file of a gigabyte",
         [](const std::string& a) {
             std::string level = a + "/Resources/Prefabs/Levels/Level0.json";
             ASSERT_EQ(::truncate(level.c_str(), off_t(1) << 30), 0);
         },
         {"Level0.json", "more than the limit of 16777216 bytes"}},
        {"3000 chained templates",
         [](const std::string& a) {
             for (int i = 0; i < 3000; ++i)
                 std::ofstream(a + "/Resources/Prefabs/Chain" + std::to_string(i) + ".json")
                     << R"({"id": "c", "children": [{"template": "Prefabs/Chain)" << i + 1 << "\"}]}";
             std::ofstream(a + "/Resources/Prefabs/Chain3000.json") << R"({"id": "end"})";
             std::string level = a + "/Resources/Prefabs/Levels/Level0.json";
             nlohmann::json j = nlohmann::json::parse(std::ifstream(level));
             j["children"].push_back({{"template", "Prefabs/Chain0"}});
             std::ofstream(level) << j.dump();
         },
         {"Chain0.json", "nested more than 32 deep"}},
        {"a key given twice",
         [](const std::string& a) {
             std::ofstream(a + "/Textures/Levels/Sky0.json")
                 << R"({"type": "Texture2D", "fields": {"m_file": "Textures/Levels/Sky0.png", "m_file": "x.png"}})";
         },
         {"Sky0.json", "key 'm_file' is given twice"}},
    };
    for (const BrokenAsset& c : cases) {
        support::TempDir dir;
        std::string assets = CopyOfAssets(dir);
        c.breakIt(assets);
        auto r = Deepline("--headless --autoplay --quiet --level 1 --settings :memory: --assets " +
                          ShellQuote(assets));
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        for (const std::string& s : c.says)
            EXPECT_NE(r.err.find(s), std::string::npos) << c.name << ": " << r.err;
    }
}

std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A value nested 50,000 deep crashed every start; 1,000 deep made every save fail.
TEST(BadDataCli, DeeplyNestedSettingsPlayAndProgressIsStillSaved) {
    for (size_t depth : {size_t(1000), size_t(50000)}) {
        support::TempDir dir;
        std::string settings =
            dir.Write("s.json", R"({"Level": 2, "LevelNumber": 3, "x": )" + Nested(depth) + "}");
        auto r = Deepline("--headless --frames 3 --settings " + ShellQuote(settings));
        EXPECT_EQ(r.status, 0) << depth << ": " << r.err;
        EXPECT_NE(r.err.find("key 'x' nests"), std::string::npos) << r.err;
        r = Deepline("--headless --frames 3 --level 5 --settings " + ShellQuote(settings));
        EXPECT_EQ(r.status, 0) << depth << ": " << r.err;
        auto j = nlohmann::json::parse(support::ReadFile(settings));
        EXPECT_EQ(j["LevelNumber"], 5) << "--level 5 was stored at depth " << depth;
        EXPECT_NE(support::ReadFile(settings).find(Nested(depth)), std::string::npos);
    }
}

// A "Level" of another JSON type plays on from "LevelNumber" (the race won there then stores the
// level after it, as any win does).
TEST(BadDataCli, ALevelOfAnotherTypeKeepsTheProgress) {
    for (const char* level : {"2.5", "1e3", "true", "null", R"({"a": 1})", "4294967296"}) {
        support::TempDir dir;
        std::string text = std::string(R"({"Level": )") + level + R"(, "LevelNumber": 5})";
        std::string settings = dir.Write("s.json", text);
        auto r = Deepline("--headless --autoplay --settings " + ShellQuote(settings));
        EXPECT_NE(r.err.find("settings key 'Level' holds"), std::string::npos) << level << ": " << r.err;
        EXPECT_NE(r.out.find("on level 5"), std::string::npos) << level << ": " << r.out;
        auto j = nlohmann::json::parse(support::ReadFile(settings));
        EXPECT_EQ(j["LevelNumber"], 6) << level;
        EXPECT_EQ(j["Level"], 5) << level;
    }
}

// A FIFO or a folder where a file should be: a message naming the path, never a hang.
TEST(BadDataCli, AFifoOrAFolderNeverHangsTheGame) {
    support::TempDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directories(dir.file("folder"));

    auto r = Deepline("--headless --settings :memory: --plan " + ShellQuote(fifo));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(fifo + ": cannot read the plan file: a FIFO"), std::string::npos) << r.err;
    r = Deepline("--headless --settings :memory: --plan " + ShellQuote(dir.file("folder")));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("a directory, not a file"), std::string::npos) << r.err;

    r = Deepline("--headless --frames 3 --settings " + ShellQuote(fifo));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("cannot read settings file " + fifo + ": a FIFO"), std::string::npos) << r.err;

    // The log beside the settings is a FIFO: said on the console, headless too, and the game runs.
    support::TempDir logDir;
    ASSERT_EQ(::mkfifo(logDir.file("deepline.log").c_str(), 0644), 0);
    r = Deepline("--headless --frames 3 --settings " + ShellQuote(logDir.file("settings.json")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("cannot write the log file " + logDir.file("deepline.log") + ": a FIFO"),
              std::string::npos)
        << r.err;
}

// A binary or odd race plan: its bytes are not echoed raw, hex floats and points beyond a float
// are refused as such.
TEST(BadDataCli, APlanIsReadAsDecimalTextOnly) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"start 0x1p0\n", "'0x1p0' is not a time in seconds"},
        {"stroke 0.1: 1e39,5\nstart 1\n", "'1e39,5' is not a point x,y"},
        {"\x01\x02\xff\x1b[31mred\n", "unknown action '\\x01\\x02\\xff\\x1b[31mred'"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        std::string plan = dir.Write("p.plan", c.text);
        auto r = Deepline("--headless --settings :memory: --plan " + ShellQuote(plan));
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "raw bytes reached the terminal";
    }
}

}  // namespace
