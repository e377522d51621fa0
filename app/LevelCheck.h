#pragma once
// The level checker: plays a level's race headless in this process, from a race plan, on a
// given screen size, frame-time schedule and seed, and returns both finish times; and plays a
// table of plans over a grid of those, checking that every cell gives the row's outcome.
//
// This is the one piece that proves a level: the tests (tests/app/LevelCheckTest.cpp, `make
// check-levels` for the whole grid) and any tool that writes levels (a level generator) use it,
// so a level is judged the same way wherever it comes from. See docs/ARCHITECTURE.md, "Level
// checker".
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
};

// What came of it.
struct RaceOutcome {
    // 0 won, 1 lost, 2 the plan cannot be played, 5 not decided, 3 the game could not start.
    int status = 3;
    std::string error;  // for status 2 and 3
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

    // 540 x 960, 1080 x 1920, 1170 x 2532, 1440 x 3200; dt 1/8, 1/30, 1/60, 1/144 s and a
    // jittering one (1/34 s x e^(±1.44): 1/144 to 1/8 s); seeds 1, 2, 3.
    static Grid Full();
    // What `make test` plays: 540 x 960 and 1170 x 2532, dt 1/8 and the jittering one, seed 1.
    static Grid CrossSection();
    size_t cells() const { return sizes.size() * frames.size() * seeds.size(); }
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

// Plays `row` on `level` over the grid.
RowResult CheckRow(int level, const Row& row, const Grid& grid, const std::string& assetsDir = {},
                   double winningMargin = kWinningMargin);

// The seeds' bot finish times must not depend on the plan (nor on the screen or the frame
// times): the problems found over all of a level's results, one line each.
std::vector<std::string> BotTimeProblems(const std::vector<RowResult>& results);

// One report line for a row: "level 3 win      wins  margin +0.52..+0.61 s  you 17.20..17.20 s  60 cells".
std::string FormatRow(int level, const RowResult& r);

// The source tree's assets folder (the one the build was configured from).
std::string SourceAssets();

}  // namespace levelcheck
