#pragma once
// A generated level before it becomes a template: its sections (each asking for one drill
// shape), the items they place, the bot's lane, the finish depth and the bot's speed, and the
// plan it was built around. Lengths are whole millimetres of world units (1000 = one unit),
// times whole milliseconds and speeds millimetres per second, so that laying a level out is
// integer arithmetic and gives the same level on every platform.
#include <cstdint>
#include <string>
#include <vector>

// The two drill shapes a plan draws: a horizontal stroke across most of the panel (wide:
// reaches the diamonds beside the lane, pays for the crates) and a short one (narrow: slips
// between the crates, misses the diamonds).
enum class DrillShape { Wide, Narrow };

// How hard a level number is; rises with the number and levels off.
struct LevelDifficulty {
    int permille = 0;   // 0 towards level 13, approaching 1000
    bool rest = false;  // a rest level: fewer sections, a slower bot
    int sections = 3;
    int marginMs = 1300;  // what the bot's speed is set for: the plan's lead over the bot's fastest finish
    int crateHp = 2;      // the slaloms' usual hit points (a crate breaks on hit hp + 1)
    int gapMm = 3400;     // plain ground between two sections, where the plan redraws
};

struct LevelItem {
    enum class Kind { Diamond, Crate, Rock, Spinner };
    Kind kind = Kind::Diamond;
    int xMm = 0, yMm = 0;
    int hp = 0;  // crates only
};

struct LevelSection {
    enum class Kind { DiamondField, Slalom, HardRock };
    Kind kind = Kind::DiamondField;
    DrillShape shape = DrillShape::Wide;
    int topMm = 0, bottomMm = 0;  // y of the first and last row (top > bottom: below the start is negative)
    std::string name;             // "diamond field, 4 rows of 6"
    std::vector<LevelItem> items;
};

// One stroke of the plan: drawn at `timeMs` (since the level appeared) in `shape`.
struct PlanStroke {
    int timeMs = 0;
    DrillShape shape = DrillShape::Wide;
};

// What the generator's own race model expects (race times since START).
struct LevelForecast {
    int planMs = 0;      // the plan's finish
    int undrawnMs = 0;   // racing without a drill
    int instinctMs = 0;  // a wide stroke the whole way
    int botFastestMs = 0;
    int botSlowestMs = 0;
    bool ok = false;      // the plan wins and the others lose by the model's safety margins
    std::string problem;  // why not, when not ok
};

struct LevelDesign {
    int level = 0;  // the number the player sees
    uint32_t seed = 0;
    LevelDifficulty difficulty;
    std::vector<LevelSection> sections;
    std::vector<LevelItem> markers;  // spinners on the player's line between sections
    std::vector<LevelItem> botLane;  // rocks and spinners on the bot's line
    int depthMm = 0;                 // the finish line lies this far below the start
    int botSpeed = 1000;             // mm per second
    int palette = 0;                 // one of the hand-made levels' colour sets
    int startMs = 500;               // START is tapped then
    std::vector<PlanStroke> plan;    // the first is drawn before START
    LevelForecast forecast;
};
