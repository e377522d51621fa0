#include "game/levels/LevelGenerator.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "game/levels/LevelRandom.h"

namespace {

// ---- what the pieces do, in mm (see tools/make_levels.py for the hand-made levels' notes) ----
// The vehicle's trigger box hangs 0.3 below its origin. A stroke W reference pixels wide gives
// a box W / 320 units wide on either side of the lane (on every screen: strokes are measured in
// pixels of the 1080 x 1920 reference screen); a flat stroke's box is 0.4 tall; the undrawn
// vehicle's is 0.8 x 0.8.
struct ModelBox {
    int halfW, halfH;
};
constexpr int kBoxCentre = -300;
constexpr ModelBox kWideBox{1406, 200};
constexpr ModelBox kNarrowBox{125, 200};
constexpr ModelBox kUndrawnBox{400, 400};
constexpr ModelBox kInstinctBox{2812, 200};
constexpr int kDiamondHalf = 175;  // the diamond's trigger box
constexpr int kCrateHalf = 300;
constexpr int kGateDx = 550;  // a gate's crates lie this far on either side of the lane
// A diamond touched by both of the vehicle's boxes boosts it twice: +0.1 units/s each, 0.75 s.
constexpr int kBoostSpeed = 100, kBoostMs = 750, kBoostsPerDiamond = 2;
constexpr int kKnockMm = 120;  // every hit knocks the vehicle up by this much
// The bot's finish lies depth + 0.45 to depth + 1.15 (its random stroke sets its box's top).
constexpr int kBotTopFastest = 450, kBotTopSlowest = 1150;
// How long after the plan's redraw time the new drill is there (the stroke is drawn over frames).
constexpr int kRedrawDelayMs = 120;
// The first section starts this far below the start; the finish follows the last section.
constexpr int kFirstTopMm = -3000;
constexpr int kFinishGapMm = 2600;
// Losing drawings must lose by this much in the model, on the bot's slowest finish.
constexpr int kLoseByMs = 700;

// ---- the race model: one vehicle, 20 ms steps, integer mm and ms ----
struct ModelRun {
    int finishMs = 0;
    std::vector<int> redrawMs;  // the plan's redraw times, when the model places them
};

enum class Drawing { Plan, Undrawn, Instinct };

ModelBox BoxOf(DrillShape s) {
    return s == DrillShape::Wide ? kWideBox : kNarrowBox;
}

ModelRun RunModel(const LevelDesign& d, Drawing drawing) {
    struct Diamond {
        int x, y;
        bool taken = false;
    };
    struct Crate {
        int x, y, hp;
        int hits = 0;
        bool alive = true, touching = false;
    };
    std::vector<Diamond> diamonds;
    std::vector<Crate> crates;
    for (const LevelSection& s : d.sections)
        for (const LevelItem& it : s.items) {
            if (it.kind == LevelItem::Kind::Diamond) diamonds.push_back({it.xMm, it.yMm});
            if (it.kind == LevelItem::Kind::Crate) crates.push_back({it.xMm, it.yMm, it.hp});
        }
    // Where the plan changes its drill: the middle of the plain ground between two sections.
    std::vector<int> changeAt;
    for (size_t i = 0; i + 1 < d.sections.size(); ++i)
        changeAt.push_back((d.sections[i].bottomMm + d.sections[i + 1].topMm) / 2);

    ModelRun run;
    ModelBox box = drawing == Drawing::Undrawn    ? kUndrawnBox
                   : drawing == Drawing::Instinct ? kInstinctBox
                                                  : BoxOf(d.sections.front().shape);
    size_t nextChange = 0;
    int pendingShapeAt = -1;
    ModelBox pendingBox = box;
    std::vector<int> boostEnds;
    int64_t yUm = 0;  // micrometres, so 20 ms steps at any speed stay exact
    constexpr int kStepMs = 20;
    for (int t = 0; t < 300000; t += kStepMs) {
        int speed = 1000;
        for (int end : boostEnds)
            if (end > t) speed += kBoostSpeed;
        yUm -= static_cast<int64_t>(speed) * kStepMs;
        if (pendingShapeAt >= 0 && t >= pendingShapeAt) {
            box = pendingBox;
            pendingShapeAt = -1;
        }
        int y = static_cast<int>(yUm / 1000);
        int centre = y + kBoxCentre;
        if (drawing == Drawing::Plan && nextChange < changeAt.size() && centre <= changeAt[nextChange]) {
            run.redrawMs.push_back(t);
            pendingBox = BoxOf(d.sections[nextChange + 1].shape);
            pendingShapeAt = t + kRedrawDelayMs;
            ++nextChange;
        }
        for (Diamond& g : diamonds) {
            if (g.taken) continue;
            if (std::abs(g.x - LevelGenerator::kPlayerX) <= box.halfW + kDiamondHalf &&
                std::abs(g.y - centre) <= box.halfH + kDiamondHalf) {
                g.taken = true;
                for (int k = 0; k < kBoostsPerDiamond; ++k) boostEnds.push_back(t + kBoostMs);
            }
        }
        int knock = 0;
        for (Crate& c : crates) {
            if (!c.alive) continue;
            bool touching = std::abs(c.x - LevelGenerator::kPlayerX) <= box.halfW + kCrateHalf &&
                            std::abs(c.y - centre) <= box.halfH + kCrateHalf;
            if (touching && !c.touching) {
                // Both boxes begin touching together: two hits.
                c.hits += 2;
                knock += 2 * kKnockMm;
                if (c.hits > c.hp) c.alive = false;
            }
            c.touching = touching;
        }
        yUm += static_cast<int64_t>(knock) * 1000;
        if (static_cast<int>(yUm / 1000) + kBoxCentre + box.halfH <= -d.depthMm) {
            run.finishMs = t;
            return run;
        }
    }
    run.finishMs = 300000;
    return run;
}

}  // namespace

const char* DrillShapeName(DrillShape s) {
    return s == DrillShape::Wide ? "wide" : "narrow";
}

LevelDifficulty LevelGenerator::DifficultyOf(int level) {
    LevelDifficulty d;
    const int k = std::max(level - 12, 1);
    // Rises quickly at first and levels off: k / (k + 30), in thousandths.
    d.permille = static_cast<int>(1000LL * k / (k + 30));
    d.rest = level % 10 == 0;
    d.sections = std::min(6, 3 + d.permille * 36 / 10000);
    d.marginMs = 1300 - 800 * d.permille / 1000;
    d.crateHp = 2 + (6 * d.permille + 500) / 1000;
    d.gapMm = 3400 - 800 * d.permille / 1000;
    if (d.rest) {
        // A breather: two or three sections of few hits, and a bot easily beaten.
        d.sections = d.sections >= 5 ? 3 : 2;
        d.marginMs = 2000;
        d.crateHp = std::min(d.crateHp, 3);
        d.gapMm = 3400;
    }
    return d;
}

namespace {

LevelSection DiamondField(LevelRandom& rng, const LevelDifficulty& diff, int top, bool compact) {
    static const std::array<std::vector<int>, 4> kColumns{
        {{800, 1100, 1400}, {800, 1100}, {800, 1000}, {1100, 1400}}};
    // Harder levels pack their fields fuller: more boosts for the plan, so a faster bot.
    int pick = 0;
    if (diff.permille >= 250 && !diff.rest) {
        int full = 400 + 450 * diff.permille / 1000;
        int r = rng.Range(0, 999);
        pick = r < full ? 0 : r < full + (1000 - full) / 2 ? 1 : r < full + 3 * (1000 - full) / 4 ? 2 : 3;
    }
    const std::vector<int>& cols = kColumns[pick];
    int rows = compact ? rng.Range(diff.permille > 600 ? 3 : 2, 4) : rng.Range(3, 5);
    int rowGap = diff.permille > 400 && rng.Chance(500) ? 800 : 1000;
    LevelSection s;
    s.kind = LevelSection::Kind::DiamondField;
    s.shape = DrillShape::Wide;
    s.topMm = top;
    for (int r = 0; r < rows; ++r)
        for (int dx : cols)
            for (int side : {-1, 1})
                s.items.push_back(
                    {LevelItem::Kind::Diamond, LevelGenerator::kPlayerX + side * dx, top - r * rowGap, 0});
    s.bottomMm = top - (rows - 1) * rowGap;
    s.name = fmt::format("diamond field, {} rows of {}", rows, 2 * cols.size());
    return s;
}

LevelSection Slalom(LevelRandom& rng, const LevelDifficulty& diff, int top, bool compact) {
    int hp = std::clamp(diff.crateHp + rng.Range(-1, 1), 2, 8);
    int gates = compact ? rng.Range(2, 3) : rng.Range(2, 4);
    int gap = rng.Range(20, 25 - 4 * diff.permille / 1000) * 100;
    LevelSection s;
    s.kind = hp >= 6 ? LevelSection::Kind::HardRock : LevelSection::Kind::Slalom;
    s.shape = DrillShape::Narrow;
    s.topMm = top;
    for (int g = 0; g < gates; ++g)
        for (int side : {-1, 1})
            s.items.push_back(
                {LevelItem::Kind::Crate, LevelGenerator::kPlayerX + side * kGateDx, top - g * gap, hp});
    s.bottomMm = top - (gates - 1) * gap;
    s.name =
        fmt::format("{}, {} gates of {} hits",
                    s.kind == LevelSection::Kind::HardRock ? "hard rock" : "crate slalom", gates, hp + 1);
    return s;
}

void Forecast(LevelDesign& d) {
    LevelForecast& f = d.forecast;
    ModelRun plan = RunModel(d, Drawing::Plan);
    f.planMs = plan.finishMs;
    f.undrawnMs = RunModel(d, Drawing::Undrawn).finishMs;
    f.instinctMs = RunModel(d, Drawing::Instinct).finishMs;
    // The bot's speed is set so that its fastest finish trails the plan by the level's margin.
    const int64_t fastDist = d.depthMm + kBotTopFastest, slowDist = d.depthMm + kBotTopSlowest;
    const int64_t target = f.planMs + d.difficulty.marginMs;
    d.botSpeed = std::max(1, static_cast<int>((fastDist * 1000 + target / 2) / target));
    f.botFastestMs = static_cast<int>(fastDist * 1000 / d.botSpeed);
    f.botSlowestMs = static_cast<int>((slowDist * 1000 + d.botSpeed - 1) / d.botSpeed);

    d.plan.clear();
    d.plan.push_back({100, d.sections.front().shape});
    for (size_t i = 0; i < plan.redrawMs.size(); ++i)
        // On a 10 ms grid, like a hand-written plan.
        d.plan.push_back({(d.startMs + plan.redrawMs[i] + 5) / 10 * 10, d.sections[i + 1].shape});

    f.ok = false;
    if (d.botSpeed < 800 || d.botSpeed > 1800)
        f.problem = fmt::format("bot speed {:.3f} out of range", d.botSpeed / 1000.0);
    else if (f.undrawnMs < f.botSlowestMs + kLoseByMs)
        f.problem = "racing without a drill comes too close to the bot";
    else if (d.sections.size() >= 4 && f.instinctMs < f.botSlowestMs + kLoseByMs)
        f.problem = "a wide stroke the whole way comes too close to the bot";
    else if (plan.redrawMs.size() + 1 != d.sections.size())
        f.problem = "the plan misses a section";
    else
        f.ok = true;
}

}  // namespace

LevelDesign LevelGenerator::Design(int level, uint32_t seed) {
    LevelDesign d;
    d.level = level;
    d.seed = seed;
    d.difficulty = DifficultyOf(level);
    const LevelDifficulty& diff = d.difficulty;
    LevelRandom rng(level, seed);
    d.palette = static_cast<int>((static_cast<uint32_t>(level) * 5u) % 12u);

    const bool compact = diff.sections >= 5;
    DrillShape shape = rng.Chance(500) ? DrillShape::Wide : DrillShape::Narrow;
    int top = kFirstTopMm;
    for (int i = 0; i < diff.sections; ++i) {
        d.sections.push_back(shape == DrillShape::Wide ? DiamondField(rng, diff, top, compact)
                                                       : Slalom(rng, diff, top, compact));
        top = d.sections.back().bottomMm - diff.gapMm - rng.Range(0, 4) * 100;
        shape = shape == DrillShape::Wide ? DrillShape::Narrow : DrillShape::Wide;
    }
    d.depthMm = -d.sections.back().bottomMm + kFinishGapMm;

    // Spinners between some sections, on both lines: where the ground changes, every drill
    // meets one and stops turning for a moment.
    for (size_t i = 0; i + 1 < d.sections.size(); ++i) {
        int y = (d.sections[i].bottomMm + d.sections[i + 1].topMm) / 2;
        if (rng.Chance(450)) {
            d.markers.push_back({LevelItem::Kind::Spinner, kPlayerX, y, 0});
            d.botLane.push_back({LevelItem::Kind::Spinner, kBotX, y, 0});
        }
    }
    // The bot's lane: one to five rocks spread down the race. Rocks and spinners only: they stop
    // the bot's spin, never its motion, and nothing there reacts to the player's box however wide
    // its drill (a crate would, and the player breaking it would move the bot's race).
    int rocks = rng.Range(1, 3) + rng.Range(0, 2);
    for (int i = 0; i < rocks; ++i) {
        int span = d.depthMm - 4000 - 2000;
        int y = -4000 - (span * (2 * i + 1)) / (2 * rocks) + rng.Range(-8, 8) * 100;
        bool clash = false;
        for (const LevelItem& it : d.botLane) clash = clash || std::abs(it.yMm - y) < 1200;
        if (clash) y -= 1200;
        d.botLane.push_back({LevelItem::Kind::Rock, kBotX, y, 0});
    }
    Forecast(d);
    return d;
}

std::string LevelGenerator::PlanText(const LevelDesign& d) {
    std::string how = DrillShapeName(d.plan.front().shape);
    for (size_t i = 1; i < d.plan.size(); ++i)
        how +=
            fmt::format(", then {} at {:.2f} s", DrillShapeName(d.plan[i].shape), d.plan[i].timeMs / 1000.0);
    std::string out = fmt::format(
        "# Level {} (generated, seed {}): the plan it was built around: {}.\n"
        "# Times are seconds since the level appeared; points are drawing-panel pixels of the\n"
        "# 1080 x 1920 reference screen.\n",
        d.level, d.seed, how);
    auto stroke = [&](const PlanStroke& p) {
        const int* s = p.shape == DrillShape::Wide ? kWideStroke : kNarrowStroke;
        out += fmt::format("stroke {:.2f}: {},{} {},{}\n", p.timeMs / 1000.0, s[0], s[1], s[2], s[3]);
    };
    stroke(d.plan.front());
    out += fmt::format("start {:.2f}\n", d.startMs / 1000.0);
    for (size_t i = 1; i < d.plan.size(); ++i) stroke(d.plan[i]);
    return out;
}

std::string LevelGenerator::InstinctPlanText() {
    return fmt::format(
        "# The first-instinct line: one stroke over most of the panel before START, never redrawn.\n"
        "stroke 0.10: {},{} {},{}\nstart 0.50\n",
        kInstinctStroke[0], kInstinctStroke[1], kInstinctStroke[2], kInstinctStroke[3]);
}

std::string LevelGenerator::Summary(const LevelDesign& d) {
    const LevelForecast& f = d.forecast;
    std::string out = fmt::format(
        "level {} (generated, seed {}): difficulty {:.2f}{}, {} sections, finish at {:.1f}, bot speed "
        "{:.3f}\n",
        d.level, d.seed, d.difficulty.permille / 1000.0, d.difficulty.rest ? " (rest level)" : "",
        d.sections.size(), -d.depthMm / 1000.0, d.botSpeed / 1000.0);
    for (size_t i = 0; i < d.sections.size(); ++i) {
        const LevelSection& s = d.sections[i];
        out += fmt::format("  {}  {:<6}  {:<36}  y {:.1f} .. {:.1f}\n", i + 1, DrillShapeName(s.shape),
                           s.name, s.topMm / 1000.0, s.bottomMm / 1000.0);
    }
    out += fmt::format(
        "  model: plan {:.2f} s, bot {:.2f} to {:.2f} s, without a drill {:.2f} s, wide all the way {:.2f} "
        "s{}\n",
        f.planMs / 1000.0, f.botFastestMs / 1000.0, f.botSlowestMs / 1000.0, f.undrawnMs / 1000.0,
        f.instinctMs / 1000.0, f.ok ? "" : fmt::format(" (rejected: {})", f.problem));
    return out;
}
