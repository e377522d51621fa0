#pragma once
// The level checker: plays a level's race headless in this process, from a race plan, on a
// given screen size, frame-time schedule and seed, and returns both finish times; and plays a
// table of plans over a grid of those, checking that every cell gives the row's outcome.
//
// This is the one piece that proves a level: the tests (tests/app/LevelCheckTest.cpp, `make
// check-levels` for the whole grid), the generated levels' proof below (`deepline check-level`,
// `make levels-table`, the device prover) use it, so a level is judged the same way wherever it
// comes from. See docs/ARCHITECTURE.md, "Level checker" and "Generated levels".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RacePlan.h"

namespace levelcheck {

// How the frames of a headless race are timed: every frame dt, or dt jittering as
// e^(jitter * u), u uniform in [-1, 1] (AppConfig::dtJitter).
struct FrameSchedule {
    std::string name;  // as shown in reports: "1/60", "jitter"
    float dt = 1.0f / 60.0f;
    float jitter = 0.0f;
};

// One race to play.
struct RaceSetup {
    int level = 1;  // as on the screen: 1 is template 0
    RacePlan plan;
    int width = 540, height = 960;  // the screen in pixels
    FrameSchedule frames;
    uint64_t seed = 1;
    std::string assetsDir;  // empty: the source tree's assets
    // A generated level (past the templates) laid out with this seed; 0: the seed it plays with.
    uint32_t levelSeed = 0;
};

// What came of it.
struct RaceOutcome {
    // 0 won, 1 lost, 2 the plan cannot be played, 5 not decided, 3 the game could not start.
    int status = 3;
    std::string error;                   // for status 2 and 3
    double playerTime = 0, botTime = 0;  // race seconds from START to leaving the finish; NaN: never
    bool won() const { return status == 0; }
    // Bot's time minus the player's: positive when the player won.
    double margin() const { return botTime - playerTime; }
};

// Plays one race in this process (an engine of its own with its settings in memory, no window,
// no sound, the log kept to errors). Races may be played one after another in one process.
RaceOutcome PlayRace(const RaceSetup& setup);

// The screens, frame schedules and seeds a row is played on.
struct Grid {
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes;
    std::vector<FrameSchedule> frames;
    std::vector<uint64_t> seeds;
    // Cells played besides the product of the three above.
    struct Extra {
        Size size;
        FrameSchedule frames;
        uint64_t seed;
    };
    std::vector<Extra> extra;

    // 540 x 960, 1080 x 1920, 1170 x 2532, 1440 x 3200; dt 1/8, 1/30, 1/60, 1/144 s and a
    // jittering one (1/34 s x e^(±1.44): 1/144 to 1/8 s); seeds 1, 2, 3.
    static Grid Full();
    // What `make test` plays: 540 x 960 and 1170 x 2532, dt 1/8 and the jittering one, seed 1.
    static Grid CrossSection();
    // 540 x 960 at dt 1/60, seeds 1, 2, 3: every random stream of the full grid on one screen
    // and frame schedule (the race does not depend on those: see Proof::Invariant).
    static Grid Seeds();
    // What the generated levels' table is proven on: Seeds, and one more cell, the largest
    // screen at the jittering frame times with seed 1, whose times must equal seed 1's at
    // 540 x 960 and 1/60 s (Proof::Invariant).
    static Grid Table();
    // "full", "table", "seeds" or "cross"; false for another name.
    static bool Named(const std::string& name, Grid& out);
    size_t cells() const { return sizes.size() * frames.size() * seeds.size() + extra.size(); }
};

// A plan and the outcome it must give on a level.
struct Row {
    std::string name;  // "win", "none", a tests/plans name
    RacePlan plan;
    bool wins = false;
};

struct Cell {
    Grid::Size size;
    FrameSchedule frames;
    uint64_t seed = 0;
    RaceOutcome outcome;
};

struct RowResult {
    std::string name;
    bool wins = false;  // expected
    std::vector<Cell> cells;
    // Every cell decided with the expected outcome, and a win by at least `winningMargin`.
    bool ok = false;
    std::vector<std::string> problems;  // one line per cell that is not
    double minMargin = 0, maxMargin = 0;
    double minPlayerTime = 0, maxPlayerTime = 0;
};

// The least a winning plan must win by, in every cell.
constexpr double kWinningMargin = 0.3;

// Plays `row` on `level` over the grid (a generated level laid out with `levelSeed`, 0: its own).
RowResult CheckRow(int level, const Row& row, const Grid& grid, const std::string& assetsDir = {},
                   double winningMargin = kWinningMargin, uint32_t levelSeed = 0);

// The seeds' bot finish times must not depend on the plan (nor on the screen or the frame
// times): the problems found over all of a level's results, one line each.
std::vector<std::string> BotTimeProblems(const std::vector<RowResult>& results);

// One report line for a row: "level 3 win      wins  margin +0.52..+0.61 s  you 17.20..17.20 s  60 cells".
std::string FormatRow(int level, const RowResult& r);

// The source tree's assets folder (the one the build was configured from).
std::string SourceAssets();

// ---- Generated levels (game/levels) ----
//
// A generated level with a seed passes when, in every cell of the grid, racing without a drill
// ("none") loses, the first-instinct line ("instinct": one stroke across most of the panel, drawn
// before START and never redrawn) loses once the level has four sections or more, and the plan
// the level was built around ("plan") wins by at least kWinningMargin; and the bot's time for
// a race seed is the same in every cell of that seed (BotTimeProblems).

// The rows of level `level` laid out with `seed`, in the order they are played (the plan first:
// it is the one a seed most often fails on).
std::vector<Row> GeneratedRows(int level, uint32_t seed);

struct Proof {
    int level = 0;
    uint32_t seed = 0;
    bool passed = false;
    std::string why;              // the first problem when not passed
    std::vector<RowResult> rows;  // those played (a proof stops at the first failing row)
    double smallestMargin = 0;    // the plan's, over the grid
    // Every row gave the same player time (and bot time) in every cell of a race seed: the
    // race did not depend on the screen or the frame times.
    bool Invariant() const;
};

// Proves `level` with `seed` over `grid` (see above). A seed the generator's own race model
// rejects fails without a race.
Proof ProveGenerated(int level, uint32_t seed, const Grid& grid, const std::string& assetsDir = {});

// The first seed of `level` (1, 2, 3, ...) that proves, trying at most `maxSeeds`; the proof of
// the last seed tried when none does. `tried` collects every seed looked at.
Proof FindGeneratedSeed(int level, const Grid& grid, int maxSeeds, const std::string& assetsDir = {},
                        std::vector<uint32_t>* tried = nullptr);

// `deepline check-level N`: what to prove and what to print (CommandLine fills it in).
struct CheckLevelOptions {
    int level = 0;
    uint32_t seed = 0;  // 0: the seed the level plays with
    bool findSeed = false;
    int maxSeeds = 64;
    std::string grid = "table";
    bool json = false, quiet = false;
    std::string assetsDir, planOut, templateOut;
};
// Prints one row per plan (and with --verbose, not `quiet`, per cell), the verdict and the
// level's summary; 0 when it passed, 1 when not, 2 on a usage or file error.
int RunCheckLevel(const CheckLevelOptions& options);

// Proves levels past the shipped table on this device: `deepline check-level N --find-seed
// --json` in a child process of lower priority, while the player races the level before. The
// game stays single-threaded; one helper thread per proof only waits for the child's answer.
// Natively only: a browser page has no processes to start (there such a level plays with the
// table's last seed).
void InstallDeviceProver(const std::string& assetsDir);

}  // namespace levelcheck
