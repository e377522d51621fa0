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

struct CommandLine {
    static constexpr int kMaxScreenSide = 8192;  // a side of the largest framebuffer made
    static constexpr float kMaxDt = 1.0f / 3.0f;
    static constexpr int kUsageStatus = 2;

    std::string assets, scene = "Game", settings, screenshot, planFile;
    uint64_t seed = 0;
    int level = -1;  // as shown to the player; below 1: the stored one
    int frames = 600;
    bool framesGiven = false;
    float dt = 1.0f / 60.0f;
    float dtJitter = 0.0f;  // headless frame times dt * e^(J*u), u in [-1, 1]; 0 keeps them fixed
    int width = 540, height = 960;
    bool headless = false, fullscreen = false, autoplay = false, quiet = false, verbose = false;

    bool preview = false;  // `deepline preview TARGET --out FILE`
    std::string previewTarget, previewOut;
    int previewFrames = 60;

    // Reads argv into `out`. Nothing when the game should run; else the status to exit with at
    // once: 0 after --help or --version was printed, kUsageStatus after a wrong flag or value
    // (the message printed).
    static std::optional<int> Parse(int argc, const char* const* argv, CommandLine& out);

    // The checks of single values, for the flags above (and for tests): nothing when `text` is
    // good, else what is wrong with it ("not a number", "must be more than 0 ...").
    static std::optional<std::string> ReadDt(const std::string& text, float& out);
    static std::optional<std::string> ReadJitter(const std::string& text, float& out);  // 0..4
    static std::optional<std::string> ReadCount(const std::string& text, int& out);  // 1 or more
    static std::optional<std::string> ReadSide(const std::string& text, int& out);   // 1..kMaxScreenSide
    static std::optional<std::string> ReadSeed(const std::string& text, uint64_t& out);
};
