// Levels past the hand-made ones: the generator, its difficulty curve, the layout through the
// asset loader (from the template's value, the same tree as from its text), the shipped table of
// proven seeds and the fallbacks past it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/core/SceneObject.h"
#include "game/GameSceneTest.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/LevelManager.h"
#include "game/level_flow/LevelTuning.h"
#include "game/levels/GeneratedLevelTemplate.h"
#include "game/levels/GeneratedLevels.h"
#include "game/levels/LevelGenerator.h"
#include "game/levels/LevelRandom.h"
#include "game/obstacles/DestructibleObstacle.h"
#include "game/obstacles/Diamond.h"

namespace fs = std::filesystem;

namespace {

using support::Named;

constexpr int kHandMade = 12;
constexpr int kLastTableLevel = 212;

int Count(const LevelDesign& d, LevelItem::Kind kind) {
    int n = 0;
    for (const LevelSection& s : d.sections)
        for (const LevelItem& it : s.items) n += it.kind == kind;
    return n;
}

TEST(LevelRandom, IsTheSameSequenceEverywhere) {
    // Recorded once: SplitMix64 steps are integer arithmetic, so these hold on every target
    // (the web build runs this test too).
    LevelRandom a(57, 3), b(57, 3), c(57, 4), d(58, 3);
    uint64_t first = a.Next();
    EXPECT_EQ(first, b.Next());
    EXPECT_NE(first, c.Next());
    EXPECT_NE(first, d.Next());
    LevelRandom r(13, 1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        seen.insert(v);
        double u = r.Unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_EQ(seen.size(), 6u);  // every value of the range comes up
}

TEST(LevelGenerator, TheSameLevelAndSeedGiveTheSameLevelAndADifferentSeedAnother) {
    support::Harness h(support::GameAssets());  // the palettes are the assets'
    for (int level : {13, 57, 212, 1000}) {
        LevelDesign a = LevelGenerator::Design(level, 3), b = LevelGenerator::Design(level, 3);
        EXPECT_EQ(GeneratedLevelTemplate::Text(a), GeneratedLevelTemplate::Text(b)) << level;
        EXPECT_EQ(LevelGenerator::PlanText(a), LevelGenerator::PlanText(b)) << level;
        EXPECT_NE(GeneratedLevelTemplate::Text(a),
                  GeneratedLevelTemplate::Text(LevelGenerator::Design(level, 4)))
            << level;
    }
}

TEST(LevelGenerator, DifficultyRisesWithTheNumberAndLevelsOff) {
    LevelDifficulty previous = LevelGenerator::DifficultyOf(13);
    for (int level = 14; level <= 2000; ++level) {
        LevelDifficulty d = LevelGenerator::DifficultyOf(level);
        EXPECT_EQ(d.rest, level % 10 == 0) << level;
        ASSERT_LT(d.permille, 1000);
        EXPECT_GE(d.permille, previous.permille) << level;
        if (!d.rest) {
            LevelDifficulty last = previous;
            for (int back = level - 1; back >= 13 && LevelGenerator::DifficultyOf(back).rest; --back)
                last = LevelGenerator::DifficultyOf(back - 1);
            EXPECT_GE(d.sections, last.sections) << level;
            EXPECT_LE(d.marginMs, last.marginMs) << level;
            EXPECT_GE(d.crateHp, last.crateHp) << level;
            EXPECT_LE(d.gapMm, last.gapMm) << level;
        }
        previous = d;
    }
    // From three sections to six, a margin from about 1.3 s down to 0.5-0.7 s, then flat.
    EXPECT_EQ(LevelGenerator::DifficultyOf(13).sections, 3);
    EXPECT_EQ(LevelGenerator::DifficultyOf(401).sections, 6);
    EXPECT_EQ(LevelGenerator::DifficultyOf(2001).sections, 6);
    EXPECT_GT(LevelGenerator::DifficultyOf(13).marginMs, 1200);
    EXPECT_LT(LevelGenerator::DifficultyOf(401).marginMs - LevelGenerator::DifficultyOf(2001).marginMs, 150);
    // A rest level is easier than its neighbours.
    EXPECT_LT(LevelGenerator::DifficultyOf(60).sections, LevelGenerator::DifficultyOf(59).sections);
    EXPECT_GT(LevelGenerator::DifficultyOf(60).marginMs, LevelGenerator::DifficultyOf(59).marginMs);
}

// What every level of the table's range must look like, whatever the seed.
TEST(LevelGenerator, EveryLevelIsASequenceOfSectionsThePlanRedrawsFor) {
    for (int level = kHandMade + 1; level <= kLastTableLevel; ++level) {
        for (uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(LevelGenerator::Summary(LevelGenerator::Design(level, seed)));
            LevelDesign d = LevelGenerator::Design(level, seed);
            ASSERT_EQ(static_cast<int>(d.sections.size()), d.difficulty.sections);
            for (size_t i = 1; i < d.sections.size(); ++i) {
                // The shape changes at every section, below plain ground.
                EXPECT_NE(d.sections[i].shape, d.sections[i - 1].shape);
                EXPECT_LE(d.sections[i].topMm, d.sections[i - 1].bottomMm - 2600);
            }
            EXPECT_GE(d.depthMm, -d.sections.back().bottomMm + 2000);
            // The plan: one stroke a section, the first before START, the others in order.
            ASSERT_EQ(d.plan.size(), d.sections.size());
            EXPECT_LT(d.plan.front().timeMs, d.startMs);
            for (size_t i = 0; i < d.plan.size(); ++i) EXPECT_EQ(d.plan[i].shape, d.sections[i].shape);
            for (size_t i = 1; i < d.plan.size(); ++i)
                EXPECT_GT(d.plan[i].timeMs, d.plan[i - 1].timeMs + 500);
            // The pieces' rules: crates in the player's lane out of the bot's reach, never level
            // with diamonds; the bot's lane of rocks and spinners only.
            for (const LevelSection& s : d.sections)
                for (const LevelItem& it : s.items) {
                    if (it.kind == LevelItem::Kind::Crate) {
                        EXPECT_LE(it.xMm, -750);
                        EXPECT_GE(it.hp, 2);
                        EXPECT_LE(it.hp, 8);
                        for (const LevelSection& o : d.sections)
                            for (const LevelItem& g : o.items)
                                if (g.kind == LevelItem::Kind::Diamond) {
                                    EXPECT_GT(std::abs(g.yMm - it.yMm), 1000);
                                }
                    }
                    EXPECT_GT(it.yMm, -d.depthMm);
                }
            for (const LevelItem& it : d.botLane) {
                EXPECT_EQ(it.xMm, LevelGenerator::kBotX);
                EXPECT_NE(it.kind, LevelItem::Kind::Crate);
                EXPECT_EQ(it.hp, 0);
                EXPECT_GT(it.yMm, -d.depthMm);
            }
            if (d.sections.size() >= 4) {
                EXPECT_GE(Count(d, LevelItem::Kind::Crate), 4);  // the wide stroke has something to pay for
            }
        }
    }
}

TEST(LevelGenerator, TheModelRejectsALevelWhoseBadDrawingsComeTooClose) {
    // A level of diamonds only: racing without a drill cannot lose to a bot tuned to the plan.
    LevelDesign d = LevelGenerator::Design(57, 1);
    ASSERT_TRUE(d.forecast.ok) << d.forecast.problem;
    EXPECT_LT(d.forecast.planMs + d.difficulty.marginMs - 50, d.forecast.botFastestMs + 50);
    EXPECT_GT(d.forecast.undrawnMs, d.forecast.botSlowestMs);
    EXPECT_GT(d.forecast.instinctMs, d.forecast.botSlowestMs);
    // The plan's text is a race plan: a wide and a narrow stroke of the panel, START at 0.5 s.
    std::string plan = LevelGenerator::PlanText(d);
    EXPECT_NE(plan.find("start 0.50\n"), std::string::npos);
    EXPECT_NE(plan.find(": 765,260 315,260\n"), std::string::npos);
    EXPECT_NE(plan.find(": 560,260 520,260\n"), std::string::npos);
}

TEST(GeneratedLevels, FindSeedSkipsFailingSeedsInOrderAndTheSameWayEveryTime) {
    const int level = 57;
    std::vector<uint32_t> asked;
    auto failFirstTwo = [&](uint32_t s) {
        asked.push_back(s);
        return s > 2;
    };
    std::vector<uint32_t> tried;
    uint32_t found = GeneratedLevels::FindSeed(level, failFirstTwo, 10, &tried);
    std::vector<uint32_t> asked2, tried2;
    uint32_t again = GeneratedLevels::FindSeed(
        level,
        [&](uint32_t s) {
            asked2.push_back(s);
            return s > 2;
        },
        10, &tried2);
    EXPECT_EQ(found, again);
    EXPECT_EQ(tried, tried2);
    EXPECT_EQ(asked, asked2);
    ASSERT_GE(found, 3u);
    EXPECT_EQ(tried.front(), GeneratedLevels::kFirstSeed);
    EXPECT_EQ(tried.back(), found);
    // Seeds the model rejects are never raced.
    for (uint32_t s : asked) EXPECT_TRUE(LevelGenerator::Design(level, s).forecast.ok) << s;
    EXPECT_EQ(GeneratedLevels::FindSeed(
                  level, [](uint32_t) { return false; }, 5),
              0u);
}

TEST(GeneratedLevels, ATableIsReadStrictly) {
    struct Case {
        const char* text;
        size_t entries;
        const char* error;  // part of the error, "" when fine
    };
    const Case cases[] = {
        {R"({"generator": 1, "levels": [[13, 2, "0000abcd"], [14, 1, "ffffffff"]]})", 2, ""},
        {R"({"generator": 1, "levels": [[13, 2, "0000abcd"], [15, 1, "ffffffff"]]})", 0, "does not follow"},
        {R"({"generator": 1, "levels": [[13, 0, "0000abcd"]]})", 0, "seed 0"},
        {R"({"levels": []})", 0, "generator"},
        {R"({"generator": 1, "levels": [[13, "x", "0"]]})", 0, "type"},
        {"not json", 0, "parse"},
    };
    for (const Case& c : cases) {
        GeneratedLevels::Table t = GeneratedLevels::ParseTable(c.text);
        EXPECT_EQ(t.entries.size(), c.entries) << c.text;
        if (*c.error)
            EXPECT_NE(t.error.find(c.error), std::string::npos) << c.text << ": " << t.error;
        else
            EXPECT_EQ(t.error, "") << c.text;
    }
    GeneratedLevels::Table t = GeneratedLevels::ParseTable(cases[0].text);
    ASSERT_NE(t.Find(14), nullptr);
    EXPECT_EQ(t.Find(14)->fingerprint, 0xffffffffu);
    EXPECT_EQ(t.Find(12), nullptr);
    EXPECT_EQ(t.Find(15), nullptr);
}

// The shipped table still describes the levels this build lays out: a generator change that
// moves a level without regenerating the table fails here (natively and in the web build).
TEST(GeneratedLevels, TheShippedTableMatchesTheGenerator) {
    support::Harness h(support::GameAssets());
    std::ifstream in(std::string(DEEPLINE_SOURCE_ASSETS) + "/" + GeneratedLevels::kTableFile);
    ASSERT_TRUE(in) << "no table: run make levels-table";
    std::stringstream text;
    text << in.rdbuf();
    GeneratedLevels::Table t = GeneratedLevels::ParseTable(text.str());
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.generator, LevelGenerator::kVersion);
    EXPECT_EQ(t.firstLevel(), kHandMade + 1);
    EXPECT_GE(t.lastLevel(), kLastTableLevel);
    for (const GeneratedLevels::Entry& e : t.entries) {
        LevelDesign d = LevelGenerator::Design(e.level, e.seed);
        EXPECT_TRUE(d.forecast.ok) << e.level;
        EXPECT_EQ(GeneratedLevels::Fingerprint(d), e.fingerprint)
            << "level " << e.level << " seed " << e.seed;
    }
}

// What an object tree holds, object by object in tree order: each object's own keys and every
// field of its components as their codecs write them (assets by path, references by the name of
// the object they point into).
class TreeWriter : public engine::WriteContext {
public:
    engine::Json WriteRef(const engine::Object* target) const override {
        if (auto* o = dynamic_cast<const engine::SceneObject*>(target)) return o->name();
        if (auto* c = dynamic_cast<const engine::Component*>(target))
            return c->sceneObject().name() + "/component";
        return nullptr;
    }
    engine::Json WriteAsset(const engine::Object* asset) const override {
        auto* a = dynamic_cast<const engine::Asset*>(asset);
        return a ? engine::Json(a->assetPath()) : engine::Json();
    }
};

engine::Json Contents(const engine::ObjectTree& tree) {
    TreeWriter writer;
    engine::Json out = engine::Json::array();
    for (const auto& o : tree.objects) {
        const engine::Transform& t = o->transform();
        engine::Json j{{"name", o->name()},
                       {"parent", o->parentObject() ? o->parentObject()->name() : ""},
                       {"tag", o->tag()},
                       {"layer", o->layer()},
                       {"active", o->activeSelf()},
                       {"pose",
                        {t.localPosition().x, t.localPosition().y, t.localPosition().z, t.localRotation().w,
                         t.localRotation().x, t.localRotation().y, t.localRotation().z, t.localScale().x,
                         t.localScale().y, t.localScale().z}}};
        for (const auto& c : o->components()) {
            const engine::TypeInfo* type = c->type();
            engine::Json fields = engine::Json::object();
            type->ForEachFieldBaseFirst([&](const engine::FieldInfo& f) {
                fields[f.name] = f.ops->Write(f.In(type->fromObject(c.get())), writer);
            });
            j["components"].push_back({{"type", type->name}, {"enabled", c->enabled()}, {"fields", fields}});
        }
        out.push_back(std::move(j));
    }
    return out;
}

// The game lays a generated level out from the template's JSON value: the same objects, fields
// and assets as the template's text (which the fingerprint reads) built through the loader.
TEST(GeneratedLevelTemplate, TheLevelBuiltFromItsValueIsTheLevelBuiltFromItsText) {
    support::Harness h(support::GameAssets());
    for (int level : {13, 24, 57, 60, 212, 1000}) {
        SCOPED_TRACE(level);
        const LevelDesign d = LevelGenerator::Design(level, 1);
        const std::string name = GeneratedLevelTemplate::Name(level);
        EXPECT_EQ(GeneratedLevelTemplate::Value(d), nlohmann::json::parse(GeneratedLevelTemplate::Text(d)));
        engine::Json fromText = Contents(h.assets().BuildTreeFromText(GeneratedLevelTemplate::Text(d), name));
        engine::Json fromValue =
            Contents(h.assets().BuildTreeFromValue(GeneratedLevelTemplate::Value(d), name));
        ASSERT_EQ(fromText.size(), fromValue.size());
        for (size_t i = 0; i < fromText.size(); ++i) ASSERT_EQ(fromText[i], fromValue[i]) << "object " << i;
        // Every item of the design is there, with the crates' hit points.
        size_t items = d.markers.size() + d.botLane.size();
        for (const LevelSection& s : d.sections) items += s.items.size();
        const size_t cells = 36 * 17;
        EXPECT_GE(fromValue.size(), cells + items);
    }
}

class GeneratedLevelScene : public testing::Test {
protected:
    GeneratedLevelScene() : h(support::GameAssets()) { GeneratedLevels::ForgetTable(); }
    ~GeneratedLevelScene() override {
        GeneratedLevels::SetProver({});
        GeneratedLevels::ClearOverride();
        GeneratedLevels::ForgetTable();
    }
    void Load(int shown) {
        LevelManager::SelectLevel(shown);
        ASSERT_TRUE(h.LoadScene("Game"));
        h.Step();
    }
    template <class T>
    int Components() {
        int n = 0;
        for (auto& o : h.scene().objects())
            if (!o->destroyed() && o->GetComponent<T>()) ++n;
        return n;
    }
    support::Harness h;
};

TEST_F(GeneratedLevelScene, PastTheTemplatesTheTablesLevelIsLaidOutLikeATemplate) {
    const GeneratedLevels::Table& table = GeneratedLevels::ShippedTable();
    ASSERT_NE(table.Find(57), nullptr);
    Load(57);
    LevelDesign d = LevelGenerator::Design(57, table.Find(57)->seed);
    ASSERT_NE(Named(h.scene(), "Level57"), nullptr);
    EXPECT_EQ(LevelManager::Instance()->levelNumber(), 57);
    ASSERT_NE(LevelTuning::Instance(), nullptr);
    EXPECT_FLOAT_EQ(LevelTuning::Instance()->botSpeed(), d.botSpeed / 1000.0f);
    ASSERT_NE(Finish::Instance(), nullptr);
    EXPECT_FLOAT_EQ(Finish::Instance()->transform().position().y, -d.depthMm / 1000.0f);
    EXPECT_EQ(Components<Diamond>(), Count(d, LevelItem::Kind::Diamond));
    EXPECT_EQ(Components<DestructibleObstacle>(), Count(d, LevelItem::Kind::Crate));
    // Each section is an object of its own, named after the shape it asks for.
    for (size_t i = 0; i < d.sections.size(); ++i)
        EXPECT_NE(Named(h.scene(), "Section" + std::to_string(i + 1) + " " +
                                       DrillShapeName(d.sections[i].shape) + ": " + d.sections[i].name),
                  nullptr);
    // The same number twice is the same level.
    std::string first = GeneratedLevelTemplate::Text(d);
    Load(57);
    EXPECT_EQ(first, GeneratedLevelTemplate::Text(LevelGenerator::Design(57, GeneratedLevels::SeedFor(57))));
    // The hand-made levels stay as they were.
    Load(kHandMade);
    EXPECT_NE(Named(h.scene(), "Level" + std::to_string(kHandMade - 1)), nullptr);
}

TEST_F(GeneratedLevelScene, PastTheTableTheLastSeedStandsInWhileTheDeviceProvesTheNextLevel) {
    const GeneratedLevels::Table& table = GeneratedLevels::ShippedTable();
    const int last = table.lastLevel(), beyond = last + 1;
    std::vector<int> started;
    uint32_t provenSeed = 0;
    GeneratedLevels::SetProver({[&](int level) { started.push_back(level); },
                                [&](int level) { return level == beyond + 1 ? provenSeed : 0u; }});
    // The table's last level asks for the one after it.
    Load(last);
    EXPECT_EQ(started, std::vector<int>{beyond});
    // Not proven yet: laid out with the table's last seed, and the next one is asked for.
    EXPECT_EQ(GeneratedLevels::SeedFor(beyond), table.entries.back().seed);
    EXPECT_FALSE(GeneratedLevels::IsProven(beyond));
    Load(beyond);
    EXPECT_NE(Named(h.scene(), "Level" + std::to_string(beyond)), nullptr);
    EXPECT_EQ(started, (std::vector<int>{beyond, beyond + 1}));
    // Once the proof answers, the level plays with its seed, and the settings keep it.
    provenSeed = 7;
    Load(beyond + 1);
    EXPECT_EQ(GeneratedLevels::SeedFor(beyond + 1), 7u);
    EXPECT_EQ(h.settings().GetString(GeneratedLevels::kProvenKey), std::to_string(beyond + 1) + ":7");
    provenSeed = 0;
    EXPECT_EQ(GeneratedLevels::SeedFor(beyond + 1), 7u);  // from the settings now
    // The checker's override wins over everything.
    GeneratedLevels::SetOverride(beyond + 1, 9);
    EXPECT_EQ(GeneratedLevels::SeedFor(beyond + 1), 9u);
    GeneratedLevels::ClearOverride();
    // Only the newest few proven seeds are kept.
    for (int i = 0; i < 40; ++i) GeneratedLevels::RecordProven(beyond + 10 + i, 1);
    std::istringstream kept(h.settings().GetString(GeneratedLevels::kProvenKey));
    std::vector<std::string> items{std::istream_iterator<std::string>(kept), {}};
    EXPECT_EQ(items.size(), GeneratedLevels::kProvenKept);
    EXPECT_EQ(items.back(), std::to_string(beyond + 49) + ":1");
}

// A level designer's way: the generated level's template text saved as the next hand-made level
// is that level from then on, and the generated levels start one later.
TEST(GeneratedLevelDesigner, ASavedGeneratedLevelBecomesAHandMadeOne) {
    support::TempDir dir;
    fs::path assets = fs::path(dir.file("assets"));
    fs::copy(DEEPLINE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    LevelDesign d = LevelGenerator::Design(kHandMade + 1, 1);
    support::HarnessOptions o = support::GameAssets();
    o.assetsDir = assets.string();
    support::Harness h(o);
    {
        std::ofstream out(assets / "Resources/Prefabs/Levels" /
                          ("Level" + std::to_string(kHandMade) + ".json"));
        out << GeneratedLevelTemplate::Text(d, 1) << "\n";
    }
    GeneratedLevels::ForgetTable();
    LevelManager::SelectLevel(kHandMade + 1);
    ASSERT_TRUE(h.LoadScene("Game"));
    h.Step();
    EXPECT_EQ(h.settings().GetInt(LevelManager::kLevelKey), kHandMade);  // a template now
    EXPECT_NE(Named(h.scene(), "Level" + std::to_string(kHandMade + 1)), nullptr);
    ASSERT_NE(LevelTuning::Instance(), nullptr);
    EXPECT_FLOAT_EQ(LevelTuning::Instance()->botSpeed(), d.botSpeed / 1000.0f);
    LevelManager::SelectLevel(kHandMade + 2);
    ASSERT_TRUE(h.LoadScene("Game"));
    h.Step();
    EXPECT_NE(Named(h.scene(), "Level" + std::to_string(kHandMade + 2)), nullptr);
    GeneratedLevels::ForgetTable();
}

}  // namespace
