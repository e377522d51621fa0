/*
 * Decides which seed a generated level plays with and builds that level in the scene.
 * LayOutIfGenerated is the main path: it settles the seed through IsProven and SeedFor, has LayOut
 * turn the design into objects, then lets Ahead start the proof of the next level. A proof found
 * by the prover is picked up by whichever of IsProven or SeedFor asks first, and RecordProven
 * stores it in the settings. The table, override and prover live in one shared state without a
 * lock, so calls belong on one thread.
 */
#include "game/levels/GeneratedLevels.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"
#include "game/levels/GeneratedLevelTemplate.h"
#include "game/levels/LevelGenerator.h"

namespace {

struct State {
    std::string tableRoot;
    bool tableRead = false;
    GeneratedLevels::Table table;
    int overrideLevel = 0;
    uint32_t overrideSeed = 0;
    GeneratedLevels::Prover prover;
    std::map<int, bool> asked;  // levels handed to the prover in this run
};

// Created on first use, so it does not depend on the order in which static objects are set up.
State& S() {
    static State s;
    return s;
}

// "214:3 215:1": the seeds proven on this device.
std::map<int, uint32_t> ProvenOnDevice() {
    std::map<int, uint32_t> out;
    std::istringstream in(engine::Settings::GetString(GeneratedLevels::kProvenKey, ""));
    std::string item;
    while (in >> item) {
        size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        // An item that does not parse is dropped alone, so one damaged entry does not cost the
        // others.
        try {
            int level = std::stoi(item.substr(0, colon));
            unsigned long seed = std::stoul(item.substr(colon + 1));
            // An unsigned long can be wider than 32 bits, so larger seeds are refused instead of
            // being cut down to a different one. Zero is refused because it stands for no seed.
            if (level > 0 && seed > 0 && seed <= 0xffffffffu) out[level] = static_cast<uint32_t>(seed);
        } catch (const std::exception&) {
        }
    }
    return out;
}

}  // namespace

const GeneratedLevels::Entry* GeneratedLevels::Table::Find(int level) const {
    if (entries.empty() || level < firstLevel() || level > lastLevel()) return nullptr;
    // Levels follow each other without gaps, so the place is a subtraction: in a table that starts
    // at 101, level 103 is entry 2.
    const Entry& e = entries[static_cast<size_t>(level - firstLevel())];
    return e.level == level ? &e : nullptr;
}

GeneratedLevels::Table GeneratedLevels::ParseTable(const std::string& text) {
    Table t;
    try {
        nlohmann::json j = nlohmann::json::parse(text);
        // A missing key or wrong type throws here and below, and the handler then rejects the
        // table as a whole.
        t.generator = j.at("generator").get<int>();
        for (const nlohmann::json& e : j.at("levels")) {
            Entry entry;
            entry.level = e.at(0).get<int>();
            entry.seed = e.at(1).get<uint32_t>();
            // The fingerprint is stored as hexadecimal text: "ff" reads as 255.
            entry.fingerprint = static_cast<uint32_t>(std::stoul(e.at(2).get<std::string>(), nullptr, 16));
            if (entry.seed == 0) throw std::runtime_error(fmt::format("level {} has seed 0", entry.level));
            // Find relies on this: a gap or a repeated level would put every later entry at the
            // wrong index.
            if (!t.entries.empty() && entry.level != t.entries.back().level + 1)
                throw std::runtime_error(
                    fmt::format("level {} does not follow level {}", entry.level, t.entries.back().level));
            t.entries.push_back(entry);
        }
    } catch (const std::exception& e) {
        // Entries read before the fault are dropped too, so a table is either complete or empty.
        t = Table();
        t.error = e.what();
    }
    return t;
}

const GeneratedLevels::Table& GeneratedLevels::ShippedTable() {
    State& s = S();
    const std::string& root = engine::CurrentAssets().root();
    if (s.tableRead && s.tableRoot == root) return s.table;
    // Marked as read before the file is opened, so a missing or malformed table is not tried again
    // on each call, only after ForgetTable or a change of assets folder. A new read replaces the
    // contents, so pointers from Find must not be kept across it.
    s.tableRead = true;
    s.tableRoot = root;
    s.table = Table();
    std::ifstream in(root + "/" + kTableFile, std::ios::binary);
    if (!in) return s.table;  // no table: every generated level is proven on the device
    std::stringstream text;
    text << in.rdbuf();
    s.table = ParseTable(text.str());
    if (!s.table.error.empty())
        engine::Log::Error("{}/{}: {}; generated levels fall back to seed {}", root, kTableFile,
                           s.table.error, kFirstSeed);
    else if (s.table.generator != LevelGenerator::kVersion)
        engine::Log::Error("{}/{}: proven with generator {}, this build lays out levels with generator {}",
                           root, kTableFile, s.table.generator, LevelGenerator::kVersion);
    return s.table;
}

void GeneratedLevels::ForgetTable() {
    S().tableRead = false;
}

uint32_t GeneratedLevels::FindSeed(int level, const std::function<bool(uint32_t)>& proves, int maxSeeds,
                                   std::vector<uint32_t>* tried) {
    uint32_t seed = kFirstSeed;
    // Seeds the race model rejects count towards maxSeeds: with a limit of 3 and seed 1 rejected,
    // proves sees at most 2 and 3.
    for (int n = 0; n < maxSeeds; ++n, seed = NextSeed(seed)) {
        if (tried) tried->push_back(seed);
        if (!LevelGenerator::Design(level, seed).forecast.ok) continue;
        if (proves(seed)) return seed;
    }
    return 0;
}

uint32_t GeneratedLevels::Fingerprint(const LevelDesign& design) {
    uint32_t h = 2166136261u;
    auto feed = [&h](const std::string& text) {
        // Read as unsigned char, so bytes above 127 hash alike whether or not the platform's char
        // is signed. The xor comes before the multiplication, and the product wraps at 32 bits.
        for (unsigned char c : text) {
            h ^= c;
            h *= 16777619u;
        }
    };
    feed(GeneratedLevelTemplate::Text(design));
    feed(LevelGenerator::PlanText(design));
    return h;
}

uint32_t GeneratedLevels::SeedFor(int level) {
    State& s = S();
    // The seed is tested as well because 0 marks a cleared override.
    if (s.overrideLevel == level && s.overrideSeed) return s.overrideSeed;
    const Table& t = ShippedTable();
    if (const Entry* e = t.Find(level)) return e->seed;
    std::map<int, uint32_t> proven = ProvenOnDevice();
    if (auto it = proven.find(level); it != proven.end()) return it->second;
    // A finished proof is written to the settings at once, so later calls find it there, even in
    // another run.
    if (s.prover.result)
        if (uint32_t found = s.prover.result(level)) {
            RecordProven(level, found);
            return found;
        }
    // This seed was proven for the table's last level, not for this one, so IsProven answers false
    // here.
    return t.entries.empty() ? kFirstSeed : t.entries.back().seed;
}

// Looks in the same places as SeedFor; a source added to one must be added to the other, or the
// two disagree about the fallback.
bool GeneratedLevels::IsProven(int level) {
    State& s = S();
    if (s.overrideLevel == level && s.overrideSeed) return true;
    if (ShippedTable().Find(level)) return true;
    if (ProvenOnDevice().count(level) > 0) return true;
    if (s.prover.result)
        if (uint32_t found = s.prover.result(level)) {
            RecordProven(level, found);
            return true;
        }
    return false;
}

// There is room for one override: setting another level replaces the first.
void GeneratedLevels::SetOverride(int level, uint32_t seed) {
    S().overrideLevel = level;
    S().overrideSeed = seed;
}

void GeneratedLevels::ClearOverride() {
    SetOverride(0, 0);
}

engine::SceneObject* GeneratedLevels::LayOut(int level, uint32_t seed) {
    engine::Engine* eng = engine::Engine::Current();
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    const Clock::time_point started = Clock::now();
    LevelDesign design = LevelGenerator::Design(level, seed);
    const Clock::time_point designed = Clock::now();
    // Reading the palette can fail as well as building the objects, so both are inside the try.
    // Only AssetError is turned into a report; other exceptions pass to the caller.
    try {
        const nlohmann::json value = GeneratedLevelTemplate::Value(design);
        const Clock::time_point valued = Clock::now();
        engine::ObjectTree tree =
            eng->assets().BuildTreeFromValue(value, GeneratedLevelTemplate::Name(level));
        const Clock::time_point built = Clock::now();
        // The scene takes over the tree; the quaternion is the identity, w first.
        engine::SceneObject* root =
            eng->scene().Adopt(std::move(tree), engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0));
        const Clock::time_point adopted = Clock::now();
        // From the seed to the level's objects in the scene, woken: the design, its template as a
        // JSON value, the objects built from it (the templates and assets they use loaded the
        // first time), and the scene taking them in.
        engine::Log::Info(
            "generated level {} (seed {}) laid out in {:.1f} ms (design {:.1f}, template {:.1f}, objects "
            "{:.1f}, into the scene {:.1f})",
            level, seed, ms(started, adopted), ms(started, designed), ms(designed, valued), ms(valued, built),
            ms(built, adopted));
        return root;
    } catch (const engine::AssetError& e) {
        eng->ReportBrokenContent(e.what());
        return nullptr;
    }
}

bool GeneratedLevels::LayOutIfGenerated(int shown, int templateCount) {
    // With 20 templates, level 20 is left to its template and 21 is the first generated one.
    if (templateCount <= 0 || shown <= templateCount) return false;
    const bool proven = IsProven(shown);
    uint32_t seed = SeedFor(shown);
    if (!proven)
        engine::Log::Info("level {} is not proven yet on this device; laid out with the table's last seed {}",
                          shown, seed);
    // The result is not passed on: true means that the number lies past the templates, even when
    // LayOut returned null.
    LayOut(shown, seed);
    Ahead(shown, templateCount);
    return true;
}

std::string GeneratedLevels::PlanTextIfGenerated(int shown, int templateCount) {
    if (templateCount <= 0 || shown <= templateCount) return {};
    // Designs the level anew from its number and seed, as LayOut keeps no design.
    return LevelGenerator::PlanText(LevelGenerator::Design(shown, SeedFor(shown)));
}

void GeneratedLevels::SetProver(Prover prover) {
    S().prover = std::move(prover);
    // A new prover knows nothing of what the old one was asked, so each level may be requested
    // again.
    S().asked.clear();
}

void GeneratedLevels::Ahead(int shown, int templateCount) {
    State& s = S();
    int next = shown + 1;
    // The map lookup comes last, so only levels that pass the other tests get an entry. IsProven
    // may itself store a finished proof for the next level.
    if (!s.prover.start || templateCount <= 0 || next <= templateCount || IsProven(next) || s.asked[next])
        return;
    // Set before the call and not cleared on failure, so a prover is asked for a level once.
    s.asked[next] = true;
    s.prover.start(next);
}

void GeneratedLevels::RecordProven(int level, uint32_t seed) {
    std::map<int, uint32_t> proven = ProvenOnDevice();
    proven[level] = seed;
    // Only the newest few: the player never goes back to a level long passed.
    while (proven.size() > kProvenKept) proven.erase(proven.begin());
    std::string text;
    // Writes the form ProvenOnDevice reads back, with a blank before each item but the first.
    for (const auto& [l, sd] : proven) text += fmt::format("{}{}:{}", text.empty() ? "" : " ", l, sd);
    engine::Settings::SetString(kProvenKey, text);
}
