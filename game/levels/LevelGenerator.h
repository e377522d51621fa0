#pragma once
// Lays out levels past the hand-made ones from the same pieces: diamond fields beside the
// player's lane (a wide drill reaches them), crate slaloms just beside it (a narrow drill
// slips between), hard-rock slaloms, spinners marking where the ground changes, the bot's
// lane of rocks and spinners, the finish depth and the bot's speed.
// A level is a sequence of sections, each asking for one drill shape, separated by plain
// ground where the plan redraws; the plan the level was built around comes with it.
//
// Everything follows from (level, seed) through LevelRandom and integer arithmetic, so
// level N with seed S is the same level everywhere. Which seed a level uses is decided by
// the level checker (GeneratedLevels.h).
#include <cstdint>
#include <string>

#include "game/levels/LevelDesign.h"

class LevelGenerator {
public:
    // Changes whenever a level's layout for a given (level, seed) changes: the shipped table
    // of proven seeds names the version it was proven with.
    static constexpr int kVersion = 2;

    static LevelDifficulty DifficultyOf(int level);
    static LevelDesign Design(int level, uint32_t seed);

    // The plan as a race-plan file (`deepline --plan`).
    static std::string PlanText(const LevelDesign& design);
    // The plan that draws one wide stroke before START and never redraws: the stroke most
    // players try first.
    static std::string InstinctPlanText();
    // A few lines a level designer reads: the sections, their shapes, the bot's speed.
    static std::string Summary(const LevelDesign& design);

    // Drawing-panel points (reference pixels from the panel's bottom-left) of the plan's strokes,
    // and of the first-instinct line: a stroke over most of the panel's width.
    static constexpr int kWideStroke[4] = {765, 260, 315, 260};
    static constexpr int kNarrowStroke[4] = {560, 260, 520, 260};
    static constexpr int kInstinctStroke[4] = {990, 260, 90, 260};

    // Where the vehicles race (mm): the player's and the bot's lines.
    static constexpr int kPlayerX = -1600;
    static constexpr int kBotX = 1600;
};

const char* DrillShapeName(DrillShape s);
