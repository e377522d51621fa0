#pragma once
// The deepline command line: every flag, its checks and its messages in one place.
//
// A wrong flag or value is one line on stderr naming it and saying what is wrong, then
// "Try 'deepline --help'.", and the exit status 2 (as GNU programs do). Numbers are checked
// where they are read: --dt finite and in (0, 1/3] (the engine clamps longer frames), --frames,
// --level and the preview's --frames whole numbers of at least 1, --width and --height from 1 to
// kMaxScreenSide, --seed a whole number that fits in 64 bits.
#include <cstdint>
#include <optional>
#include <string>

#include "App.h"
#include "LevelCheck.h"

struct CommandLine {
    static constexpr int kMaxScreenSide = 8192;  // a side of the largest framebuffer made
    static constexpr float kMaxDt = 1.0f / 3.0f;
    static constexpr int kUsageStatus = 2;

    // What the game run is given (scene, level, frames, dt, jitter, size, headless, autoplay, ...):
    // read straight into the app's own settings.
    AppConfig game;
    std::string assets, settings, planFile;
    uint64_t seed = 0;
    bool quiet = false, verbose = false;

    bool preview = false;  // `deepline preview TARGET --out FILE`
    std::string previewTarget, previewOut;
    int previewFrames = 60;

    bool checkLevel = false;  // `deepline check-level N ...`
    levelcheck::CheckLevelOptions check;

    // Reads argv into `out`. Nothing when the game should run; else the status to exit with at
    // once: 0 after --help or --version was printed, kUsageStatus after a wrong flag or value
    // (the message printed).
    static std::optional<int> Parse(int argc, const char* const* argv, CommandLine& out);

    // The checks of single values, for the flags above (and for tests): nothing when `text` is
    // good, else what is wrong with it ("not a number", "must be more than 0 ...").
    static std::optional<std::string> ReadDt(const std::string& text, float& out);
    static std::optional<std::string> ReadJitter(const std::string& text, float& out);  // 0..4
    static std::optional<std::string> ReadCount(const std::string& text, int& out);     // 1 or more
    static std::optional<std::string> ReadSide(const std::string& text, int& out);      // 1..kMaxScreenSide
    static std::optional<std::string> ReadSeed(const std::string& text, uint64_t& out);
};
