// The levels' colour sets: assets/Levels/palettes.json read strictly, the hand-made levels painted
// from it (tools/make_levels.py) and the generated levels painted from it at layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/render/SpriteRenderer.h"
#include "game/GameSceneTest.h"
#include "game/levels/GeneratedLevelTemplate.h"
#include "game/levels/GeneratedLevels.h"
#include "game/levels/LevelGenerator.h"
#include "game/levels/LevelPalettes.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// A file that can't be opened gives an empty string, not a failure here; json::parse then throws
// on that empty text in the calling test.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Searches the direct children only and returns null when no id matches. The pointer leads into
// `node`, so the parsed document has to outlive it.
const json* Child(const json& node, const std::string& id) {
    for (const json& c : node.at("children"))
        if (c.value("id", "") == id) return &c;
    return nullptr;
}

TEST(LevelPalettes, AFileIsReadStrictly) {
    const std::string good =
        R"({"sky": "#8ccbf0", "ground": [0.9, 0.8, 0.6], "groundBottom": 0.5, "strataOffset": [0.7, 0.1], )"
        R"("tunnel": [0.2, 0.1, 0.1], "rim": "#7a522f"})";
    // Builds a two-palette file: `good` untouched at index 0, then a copy with one key replaced,
    // or erased when `value` is empty. That is why the expected errors name palette 1. `value` is
    // itself JSON text, so a colour needs its own quotes inside the raw string.
    auto with = [&](const std::string& key, const std::string& value) {
        json p = json::parse(good);
        if (value.empty())
            p.erase(key);
        else
            p[key] = json::parse(value);
        return R"({"palettes": [)" + good + ", " + p.dump() + "]}";
    };
    struct Case {
        std::string text;
        const char* error;  // part of the error, "" when fine
    };
    // Each bad entry breaks one rule at a time. `["#000000", 0, 0]` has the right length and fails
    // on the element type, while `1.2` and `-0.1` fall just outside the range. Upper-case hex
    // digits are accepted.
    const Case cases[] = {
        {R"({"palettes": [)" + good + "]}", ""},
        {with("rim", R"("#7A522F")"), ""},
        {"not json", "parse"},
        {R"({"palettes": []})", "non-empty \"palettes\""},
        {R"({"levels": [1]})", "non-empty \"palettes\""},
        {with("ground", "[0.9, 0.8]"), "palette 1: 'ground' must be an array of 3 numbers"},
        {with("ground", "[0.9, 0.8, 1.2]"), "palette 1: 'ground' must hold numbers in 0..1"},
        {with("tunnel", R"(["#000000", 0, 0])"), "palette 1: 'tunnel' must hold numbers in 0..1"},
        {with("groundBottom", "-0.1"), "palette 1: 'groundBottom' must lie in 0..1"},
        {with("strataOffset", ""), "palette 1: "},
        {with("rim", R"("7a522f")"), "palette 1: 'rim' must be a colour \"#rrggbb\""},
        {with("rim", R"("#7a522g")"), "palette 1: 'rim' must be a colour"},
        {with("sky", "3"), "palette 1: 'sky' must be a colour"},
        {with("grass", R"("#00ff00")"), "palette 1: unknown key 'grass'"},
    };
    for (const Case& c : cases) {
        LevelPalettes::Set s = LevelPalettes::Parse(c.text);
        // Every string contains "", so a search would pass whatever the error was; the fine cases
        // are compared for equality below instead.
        if (*c.error) {
            EXPECT_NE(s.error.find(c.error), std::string::npos) << c.text << ": " << s.error;
            // One bad palette rejects the whole file: the good palette 0 ahead of it is not kept
            // either.
            EXPECT_TRUE(s.palettes.empty()) << c.text;
        } else {
            EXPECT_EQ(s.error, "") << c.text;
            ASSERT_FALSE(s.palettes.empty());
            // Palette 0 is `good` in both accepted cases, so the same values hold for each. Exact
            // comparison works because the literal and the parsed text round to the same double.
            EXPECT_EQ(s.palettes[0].ground, (std::array<double, 3>{0.9, 0.8, 0.6}));
            EXPECT_DOUBLE_EQ(s.palettes[0].groundBottom, 0.5);
            EXPECT_EQ(s.palettes[0].strataOffset, (std::array<double, 2>{0.7, 0.1}));
            EXPECT_EQ(s.palettes[0].rim, "#7a522f");
        }
    }
}

// tools/make_levels.py paints hand-made level k in palette k: the shipped templates still show
// the shipped palettes (a palette edited without running it again fails here).
TEST(LevelPalettes, TheHandMadeLevelsWearTheShippedPalettes) {
    const fs::path assets = DEEPLINE_SOURCE_ASSETS;
    LevelPalettes::Set s =
        LevelPalettes::Parse(ReadText(assets / (std::string(LevelPalettes::kFile) + ".json")));
    ASSERT_EQ(s.error, "");
    int levels = 0;
    // Counts up from Level0 and stops at the first number without a file, so a gap ends the loop
    // early and shows up in the count checked at the end.
    for (; fs::exists(assets / "Resources/Prefabs/Levels" / ("Level" + std::to_string(levels) + ".json"));
         ++levels) {
        SCOPED_TRACE("Level" + std::to_string(levels));
        // Has to stop the test, since the next line indexes the palettes with this level.
        ASSERT_LT(static_cast<size_t>(levels), s.palettes.size());
        const LevelPalette& p = s.palettes[static_cast<size_t>(levels)];
        json level = json::parse(
            ReadText(assets / "Resources/Prefabs/Levels" / ("Level" + std::to_string(levels) + ".json")));
        // Returns a copy of the first component's fields, so the result doesn't depend on `level`
        // staying alive.
        auto fields = [&](const char* id) { return Child(level, id)->at("components").at(0).at("fields"); };
        // The template stores a fourth component, alpha, which the palette lacks; it must be 1.
        // JSON numbers compare by value, so 1 equals 1.0.
        EXPECT_EQ(fields("ground")["m_color"], json({p.ground[0], p.ground[1], p.ground[2], 1}));
        EXPECT_EQ(fields("ground")["m_tileOffset"], json({p.strataOffset[0], p.strataOffset[1]}));
        EXPECT_EQ(fields("tunnel")["m_color"], json({p.tunnel[0], p.tunnel[1], p.tunnel[2], 1}));
        EXPECT_EQ(fields("tunnelRim")["m_color"], p.rim);
    }
    EXPECT_EQ(levels, 12);
}

// The generator reads its colours from the file as the level is laid out: a palette changed there
// changes the generated levels that wear it, and only their colours.
TEST(LevelPalettes, AGeneratedLevelWearsThePaletteOfTheFile) {
    // The test rewrites the palette file, so it works on a copy of the assets and leaves the
    // source tree alone.
    support::TempDir dir;
    const fs::path assets = fs::path(dir.file("assets"));
    fs::copy(DEEPLINE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    // Designed once and used for both texts, so any difference between them comes from the palette
    // file and not from the layout.
    const LevelDesign d = LevelGenerator::Design(57, 1);
    std::string shipped;
    {
        // The scope ends this harness before the one on the edited assets is created.
        support::Harness h(support::GameAssets());
        shipped = GeneratedLevelTemplate::Text(d);
    }
    const fs::path file = assets / (std::string(LevelPalettes::kFile) + ".json");
    json palettes = json::parse(ReadText(file));
    json& p = palettes["palettes"][static_cast<size_t>(d.palette)];
    // A copy, not a reference: the next line overwrites the value, and the ratio check below needs
    // the old one.
    const json was = p["ground"];
    p["ground"] = {0.5, 0.25, 0.125};
    p["rim"] = "#102030";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the harness starts.
    std::ofstream(file) << palettes.dump(1);

    support::HarnessOptions o = support::GameAssets();
    o.assetsDir = assets.string();
    support::Harness h(o);
    const std::string text = GeneratedLevelTemplate::Text(d);
    EXPECT_NE(text, shipped);
    json changed = json::parse(text), before = json::parse(shipped);
    EXPECT_EQ(Child(changed, "tunnelRim")->at("components")[0]["fields"]["m_color"], "#102030");
    // The top band of the ground: the palette's tint times the first section's kind.
    const json& band = Child(*Child(changed, "ground"), "ground1")->at("components")[0]["fields"];
    const json& bandBefore = Child(*Child(before, "ground"), "ground1")->at("components")[0]["fields"];
    // The section's factor is the same before and after, so dividing the two bands cancels it and
    // leaves new tint over old. A channel going from 0.8 to 0.25 would have to give about 0.31.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(band["m_color"][i].get<double>() / bandBefore["m_color"][i].get<double>(),
                    p["ground"][i].get<double>() / was[i].get<double>(), 0.01)
            << i;
    // The cells and items do not move.
    EXPECT_EQ(*Child(changed, "cells"), *Child(before, "cells"));
    EXPECT_EQ(*Child(changed, "items"), *Child(before, "items"));
    // And the level laid out in the scene shows it.
    engine::SceneObject* root = GeneratedLevels::LayOut(57, 1);
    ASSERT_NE(root, nullptr);
    // The scene object is looked up by its name, "TunnelRim"; the template's id for it above is
    // "tunnelRim".
    engine::Transform* rim = root->transform().Find("TunnelRim");
    ASSERT_NE(rim, nullptr);
    auto* sprite = rim->sceneObject().GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    // "#102030" holds red, green and blue in that order: red is 16/255, about 0.063, and blue
    // 48/255, about 0.188. Unequal channels would expose a swapped order.
    EXPECT_NEAR(sprite->color().r, 0x10 / 255.0f, 1e-6);
    EXPECT_NEAR(sprite->color().b, 0x30 / 255.0f, 1e-6);
}

TEST(LevelPalettes, AMissingOrBrokenFileIsBrokenContentWithTheFileNamed) {
    struct Case {
        const char* text;  // null: no file
        const char* error;
    };
    // Three ways to fail: no file, a palette with keys missing, and a valid file whose single
    // palette doesn't cover the index the level asks for.
    const Case cases[] = {
        {nullptr, "no palettes file 'Levels/palettes'"},
        {R"({"palettes": [{"sky": "#ffffff"}]})", "palettes.json: palette 0: "},
        {R"({"palettes": [{"sky": "#8ccbf0", "ground": [0.9, 0.8, 0.6], "groundBottom": 0.5,
             "strataOffset": [0.7, 0.1], "tunnel": [0.2, 0.1, 0.1], "rim": "#7a522f"}]})",
         "palettes.json: no palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        support::TempDir dir;
        const fs::path assets = fs::path(dir.file("assets"));
        fs::copy(DEEPLINE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
        const fs::path file = assets / (std::string(LevelPalettes::kFile) + ".json");
        // Removes the copied file first, so the null case really runs without one.
        fs::remove(file);
        if (c.text) std::ofstream(file) << c.text;
        support::HarnessOptions o = support::GameAssets();
        o.assetsDir = assets.string();
        support::Harness h(o);
        // A level wearing palette 0 would find it in the third case's file and raise no error, so
        // the search moves on to the first level from 13 up with another palette.
        int level = 13;
        while (LevelGenerator::Design(level, 1).palette == 0)
            ++level;  // palette 0 is in the one-palette file
        // The same broken content surfaces in two ways: building the text throws, while laying the
        // level out returns null to its caller.
        EXPECT_THROW(GeneratedLevelTemplate::Text(LevelGenerator::Design(level, 1)), engine::AssetError);
        EXPECT_EQ(GeneratedLevels::LayOut(level, 1), nullptr);
        EXPECT_TRUE(h.log().Contains(c.error));
    }
}

}  // namespace
