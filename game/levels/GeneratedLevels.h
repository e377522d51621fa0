#pragma once
// The levels past the hand-made templates: which seed each plays with, and laying one out.
//
// The seeds come from assets/Levels/generated.json, the table the level checker writes at
// build time (tools/make_generated_levels.py): for each level the first seed, counting 1, 2,
// 3, ..., whose level the checker proved fair, with the level's fingerprint. A level past
// the table is proven on the device while the player races the level before it (the app
// installs the prover; see SetProver); until a seed is proven there it plays with the
// table's last seed. Seeds proven on the device are kept in the settings ("GeneratedSeeds").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/levels/LevelDesign.h"

namespace engine {
class SceneObject;
}

class GeneratedLevels {
public:
    static constexpr const char* kTableFile = "Levels/generated.json";  // under the assets folder
    static constexpr const char* kProvenKey = "GeneratedSeeds";
    static constexpr size_t kProvenKept = 16;

    struct Entry {
        int level = 0;
        uint32_t seed = 0;
        uint32_t fingerprint = 0;
    };
    struct Table {
        int generator = 0;           // LevelGenerator::kVersion the seeds were proven with
        std::vector<Entry> entries;  // by level, without gaps
        std::string error;           // why the file could not be read ("" when fine or absent)
        const Entry* Find(int level) const;
        int firstLevel() const { return entries.empty() ? 0 : entries.front().level; }
        int lastLevel() const { return entries.empty() ? 0 : entries.back().level; }
    };

    // Reads a table's text; a malformed one gives an empty table with `error` set.
    static Table ParseTable(const std::string& text);
    // The shipped table of the current engine's assets (read once per assets folder).
    static const Table& ShippedTable();
    static void ForgetTable();

    // Seeds are tried in this order.
    static constexpr uint32_t kFirstSeed = 1;
    static uint32_t NextSeed(uint32_t seed) { return seed + 1; }

    // The first seed of `level`, in the order above, that the generator's race model accepts
    // and `proves` passes, trying at most `maxSeeds`; 0 when none does. Seeds the model rejects
    // are skipped without calling `proves`. `tried` (when given) collects every seed looked at.
    static uint32_t FindSeed(int level, const std::function<bool(uint32_t)>& proves, int maxSeeds,
                             std::vector<uint32_t>* tried = nullptr);

    // FNV-1a of the level's template text and plan: the table's check that a level is still the
    // one that was proven.
    static uint32_t Fingerprint(const LevelDesign& design);

    // The seed level `level` plays with: an override, the table's, one proven on this device,
    // else the table's last (kFirstSeed without a table).
    static uint32_t SeedFor(int level);
    // Whether SeedFor(level) is a proven seed (the table's or this device's) rather than the fallback.
    static bool IsProven(int level);
    // The checker plays candidate seeds through the game by overriding one level's seed.
    static void SetOverride(int level, uint32_t seed);
    static void ClearOverride();

    // Lays out level `level` with `seed` at the origin of the current scene, through the asset
    // loader like any template. Null, with the error reported as broken content, on failure.
    static engine::SceneObject* LayOut(int level, uint32_t seed);
    // Level manager's hook: when the shown number lies past the templates, lays out that
    // generated level and returns true.
    static bool LayOutIfGenerated(int shown, int templateCount);
    // The plan of the level LayOutIfGenerated lays out for `shown`; empty when it is a template.
    static std::string PlanTextIfGenerated(int shown, int templateCount);

    // Device proofs. The app installs a prover: `start(level)` begins finding, in the
    // background, the first seed of `level` the checker passes; `result(level)` gives it once
    // found (0 while running or when none passed). Ahead(shown) starts the level after `shown`
    // when it is past the table and not proven yet; the seed is taken (and kept in the settings)
    // when that level is laid out.
    struct Prover {
        std::function<void(int level)> start;
        std::function<uint32_t(int level)> result;
    };
    static void SetProver(Prover prover);
    static void Ahead(int shown, int templateCount);
    static void RecordProven(int level, uint32_t seed);
};
