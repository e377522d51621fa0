#pragma once
// The generated levels' proof, and the commands around it:
//
//   deepline check-level N [--seed S | --find-seed] [--jobs J] [--json] [--plan-out F] [--template-out F]
//   deepline preview Generated/LevelN --out FILE.png
//
// A level passes when, at every screen size, frame time and seed of the grid below, racing
// without a drill loses, the first-instinct line (one wide stroke across the panel, never
// redrawn) loses once the level has four sections or more, and the plan the level was built
// around wins by at least kWinningMargin. Every race is played in this process through the
// game scene as a player would play it (the level laid out by GeneratedLevels, the plan drawn
// through the pointer by Autoplay); a losing drawing's race stops when the bot arrives.
#include <cstdint>
#include <string>
#include <vector>

namespace LevelCheck {

constexpr double kWinningMargin = 0.3;

struct Size {
    int width, height;
};
// The grid. A frame time of 0 is the jittering one: frame times drawn from 1/144 to 1/20 s by
// a generator of its own seeded from the race's seed.
inline const std::vector<Size> kSizes{{540, 960}, {1080, 1920}, {1170, 2532}, {1440, 3200}};
inline const std::vector<double> kFrameTimes{1.0 / 8, 1.0 / 30, 1.0 / 60, 1.0 / 144, 0.0};
inline const std::vector<uint64_t> kSeeds{1, 2, 3};

enum class Drawing { Plan, Undrawn, Instinct };
const char* DrawingName(Drawing d);

struct Race {
    Drawing drawing = Drawing::Plan;
    Size size{540, 960};
    double dt = 1.0 / 60;
    uint64_t seed = 1;
};

struct RaceResult {
    Race race;
    std::string result;  // "win", "lose", "undecided" or "error: ..."
    double player = -1, bot = -1;  // race times (s) of those timed; -1 when not
    bool passed = false;
    std::string Row() const;
};

struct Verdict {
    int level = 0;
    uint32_t seed = 0;
    bool passed = false;
    std::string why;  // the first failure, or the model's rejection
    std::vector<RaceResult> races;
    double smallestMargin = 0;  // the plan's, over the grid
};

// The races a level's proof plays, in the order they are played, at these screen sizes.
std::vector<Race> Grid(int sections, const std::vector<Size>& sizes = kSizes);

// Plays one race of level `level` laid out with `levelSeed`.
RaceResult Play(const std::string& assetsDir, int level, uint32_t levelSeed, const Race& race);

// Proves one seed of a level (stops at the first failing race); `jobs` > 1 plays the races in
// that many processes.
Verdict Prove(const std::string& assetsDir, int level, uint32_t seed, int jobs,
             const std::vector<Size>& sizes = kSizes);

// The command line (`deepline check-level ...`, `deepline preview Generated/LevelN ...`).
// Returns true when argv is one of these commands, with its exit status in `status`. For any
// other run it installs the device prover (below) and returns false.
bool Dispatch(int argc, char** argv, int& status);

// Proves levels past the shipped table on this device: `deepline check-level N --find-seed`
// in a child process of lower priority (the engine itself stays single-threaded; one helper
// thread per proof only waits for the child's answer). Natively only: a browser page has no
// processes to start (there such a level plays with the table's last seed).
void InstallDeviceProver();

}  // namespace LevelCheck
