// The palette on the shared materials: every frame, while editing too, in the fixed write
// order, skipping empty slots; and the game scene's own palette on the vehicles.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameTypes.h"
#include "game/level_flow/LevelManager.h"
#include "game/theme/MaterialChanger.h"
#include "game/theme/MaterialColorStorage.h"
#include "support/Harness.h"

using engine::Color;
using engine::Material;

namespace {

// The palette entries and the material slot named like each, with the getter that reads it.
struct Entry {
    // Both names are used as keys in the JSON that the fixture writes, so they must match the
    // registered field names exactly.
    const char* colorField;
    const char* materialSlot;
    Color (MaterialColorStorage::*get)() const;
};
// The position in this list picks the test colour through PaletteColor. WritePalette and EverySlot
// loop over it, so a new palette colour is covered by them once it has an entry here.
const std::vector<Entry> kEntries = {
    {"m_playerColor", "m_playerMaterial", &MaterialColorStorage::MPlayerColor},
    {"m_botColor", "m_botMaterial", &MaterialColorStorage::MBotColor},
    {"m_destructibleGroundColor", "m_destructibleGroundMaterial",
     &MaterialColorStorage::MDestructibleGroundColor},
    {"m_destructibleObstacleColor", "m_destructibleObstacleMaterial",
     &MaterialColorStorage::MDestructibleObstacleColor},
    {"m_drillColor", "m_drillMaterial", &MaterialColorStorage::MDrillColor},
    {"m_groundColor", "m_groundMaterial", &MaterialColorStorage::MGroundColor},
    {"m_mountColor", "m_mountMaterial", &MaterialColorStorage::MMountColor},
    {"m_obstacleColor", "m_obstacleMaterial", &MaterialColorStorage::MObstacleColor},
    {"m_cloudsColor", "m_cloudsMaterial", &MaterialColorStorage::MCloudsColor},
    {"m_notDestructibleGroundColor", "m_notDestructibleGroundMaterial",
     &MaterialColorStorage::MNotDestructibleGroundColor},
    {"m_diamondColor", "m_diamondMaterial", &MaterialColorStorage::MDiamondColor},
};

// A distinct colour per palette entry.
Color PaletteColor(size_t i) {
    // Red rises by a sixteenth per entry, so no two entries share a colour: index 0 gives (0.0625,
    // 0.9375, 0.28125) and index 10 gives (0.6875, 0.3125, 0.59375). Sixteenths are exact in a
    // float, and up to 16 entries stay within 0 to 1.
    float k = static_cast<float>(i + 1) / 16.0f;
    return {k, 1.0f - k, 0.25f + k / 2, 1.0f};
}
// The colour in every material file that Build writes, and so what a material shows until the
// theme writes to it.
const Color kFileColor{0.5f, 0.5f, 0.5f, 1.0f};
// Green is 0 here, which PaletteColor returns for none of the eleven entries, so it can stand for
// a colour that did not come from the test palette.
const Color kMagenta{1, 0, 1, 1};

// Gives write access to a palette field by its registered name, where the getters only return
// copies. The cast is unchecked, so the name has to belong to a Color field. Writing through the
// reference changes the loaded palette, not its file.
Color& PaletteField(MaterialColorStorage& palette, const char* field) {
    const engine::FieldInfo* f =
        engine::TypeRegistry::Instance().Require<MaterialColorStorage>().FindField(field);
    EXPECT_NE(f, nullptr) << field;
    return *static_cast<Color*>(f->address(&palette));
}

// A scene in the harness's own assets folder: a MaterialChanger with the given slots
// (slot -> material name under Materials/Test), the palette unless `withPalette` is false,
// and one renderer per material, two for "Shared".
class ThemeScene : public testing::Test {
protected:
    ThemeScene() : h(Options()) {}
    static support::HarnessOptions Options() {
        RegisterGameTypes();
        return {};
    }

    // Written even when Build leaves the palette out, so in that case only the reference from the
    // MaterialChanger is missing, not the file.
    void WritePalette() {
        nlohmann::json fields = nlohmann::json::object();
        for (size_t i = 0; i < kEntries.size(); ++i) {
            Color c = PaletteColor(i);
            fields[kEntries[i].colorField] = {c.r, c.g, c.b, c.a};
        }
        h.WriteAsset("Settings/Palette.json",
                     nlohmann::json{{"type", "MaterialColorStorage"}, {"fields", fields}}.dump());
    }

    // Writes all files first and loads the scene last, since loading reads them. The ASSERT at the
    // end returns from Build only; the calling test goes on after a failed load.
    void Build(const std::map<std::string, std::string>& slots, bool withPalette = true) {
        WritePalette();
        nlohmann::json changer = nlohmann::json::object();
        if (withPalette) changer["m_materialColorStorage"] = {{"asset", "Settings/Palette"}};
        nlohmann::json objects = nlohmann::json::array();
        std::map<std::string, int> users;
        for (auto& [slot, material] : slots) {
            changer[slot] = {{"asset", "Materials/Test/" + material}};
            // Keyed by material, so one that fills two slots gets one file and one set of
            // renderers. SharedSlots depends on that: both slots must lead to the same Material.
            users[material] = material == "Shared" ? 2 : 1;
        }
        for (auto& [material, n] : users) {
            h.WriteAsset("Materials/Test/" + material + ".json",
                         fmt::format(R"({{"type": "Material", "fields": {{"m_color": [{}, {}, {}, {}]}}}})",
                                     kFileColor.r, kFileColor.g, kFileColor.b, kFileColor.a));
            for (int k = 0; k < n; ++k)
                objects.push_back(
                    {{"id", fmt::format("{}{}", material, k)},
                     {"components",
                      {{{"type", "MeshRenderer"},
                        {"fields", {{"m_materials", {{{"asset", "Materials/Test/" + material}}}}}}}}}});
        }
        // A braced list of name and value pairs becomes a JSON object; the extra brace level
        // around the component makes an array of one.
        objects.push_back(
            {{"id", "theme"}, {"components", {{{"type", "MaterialChanger"}, {"fields", changer}}}}});
        h.WriteAsset("Scenes/Theme.json", nlohmann::json{{"objects", objects}}.dump(1));
        ASSERT_TRUE(h.LoadScene("Theme"));
    }

    // Relies on Load handing back the instance the scene already uses, so a test sees and changes
    // the very material the theme writes to.
    std::shared_ptr<Material> MaterialNamed(const std::string& name) {
        return h.assets().Load<Material>("Materials/Test/" + name);
    }
    std::shared_ptr<MaterialColorStorage> Palette() {
        return h.assets().Load<MaterialColorStorage>("Settings/Palette");
    }
    // The colours the renderers of the scene draw `name` with (one per user).
    std::vector<Color> UsersColors(const std::string& name) {
        // The match is by pointer, not by name: a renderer with a copy of its own would not be
        // counted.
        std::vector<Color> out;
        auto wanted = MaterialNamed(name);
        for (auto& o : h.scene().objects())
            if (auto* r = o->GetComponent<engine::MeshRenderer>())
                if (r->sharedMaterial() == wanted) out.push_back(r->sharedMaterial()->color());
        return out;
    }
    std::map<std::string, std::string> EverySlot() {
        std::map<std::string, std::string> slots;
        // Each material is named after its slot, so no two slots share one and the write order
        // plays no part.
        for (auto& e : kEntries) slots[e.materialSlot] = e.materialSlot;
        return slots;
    }

    support::Harness h;
};

// The tolerance is for palette colours that have been through JSON. Colours a test sets in memory,
// such as sand, are compared exactly because they are only copied from float to float.
bool SameColor(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f && std::abs(a.b - b.b) < 1e-6f &&
           std::abs(a.a - b.a) < 1e-6f;
}

}  // namespace

TEST_F(ThemeScene, EveryMaterialTakesItsLikeNamedColour) {
    Build(EverySlot());
    // Checked before the first Step: loading alone must not write a colour.
    for (auto& e : kEntries) EXPECT_EQ(MaterialNamed(e.materialSlot)->color(), kFileColor);
    h.Step();
    for (size_t i = 0; i < kEntries.size(); ++i) {
        EXPECT_TRUE(SameColor(MaterialNamed(kEntries[i].materialSlot)->color(), PaletteColor(i)))
            << kEntries[i].materialSlot;
        // Also catches a getter that returns another entry's field.
        EXPECT_TRUE(SameColor(((*Palette()).*kEntries[i].get)(), PaletteColor(i))) << kEntries[i].colorField;
    }
}

TEST_F(ThemeScene, OneWriteRecoloursEveryUserOfTheSharedMaterial) {
    Build({{"m_groundMaterial", "Shared"}});
    h.Step();
    std::vector<Color> users = UsersColors("Shared");
    // Two users prove that both renderers hold the one loaded material, and keep the loop below
    // from passing on an empty list.
    ASSERT_EQ(users.size(), 2u);
    for (Color c : users) EXPECT_TRUE(SameColor(c, Palette()->MGroundColor()));
}

TEST_F(ThemeScene, PaletteChangesShowInTheNextFrame) {
    Build(EverySlot());
    h.Step();
    const Color sand{0.9f, 0.8f, 0.1f, 1.0f};
    PaletteField(*Palette(), "m_groundColor") = sand;
    h.Step();
    EXPECT_EQ(MaterialNamed("m_groundMaterial")->color(), sand);
    // No comparison against what was written last: a colour changed behind the palette's
    // back is put right in the next frame too.
    MaterialNamed("m_botMaterial")->SetColor(kMagenta);
    h.Step();
    EXPECT_TRUE(SameColor(MaterialNamed("m_botMaterial")->color(), Palette()->MBotColor()));
}

TEST_F(ThemeScene, RunsWhileTheSceneIsEdited) {
    // Set before Build, so the scene is already in edit mode when it loads.
    h.scene().SetEditMode(true);
    Build(EverySlot());
    h.Step();
    EXPECT_TRUE(SameColor(MaterialNamed("m_playerMaterial")->color(), Palette()->MPlayerColor()));
    PaletteField(*Palette(), "m_cloudsColor") = kMagenta;
    h.Step();
    EXPECT_EQ(MaterialNamed("m_cloudsMaterial")->color(), kMagenta);
}

TEST_F(ThemeScene, EmptySlotsAreSkippedAndTheOthersStillWritten) {
    // Nine of the eleven slots stay empty. An empty slot before or between the filled ones must
    // neither stop the later writes nor log an error.
    Build({{"m_botMaterial", "Bot"}, {"m_diamondMaterial", "Diamond"}});
    h.Step();
    EXPECT_TRUE(SameColor(MaterialNamed("Bot")->color(), Palette()->MBotColor()));
    EXPECT_TRUE(SameColor(MaterialNamed("Diamond")->color(), Palette()->MDiamondColor()));
    EXPECT_TRUE(h.log().texts(engine::LogLevel::Error).empty());
}

TEST_F(ThemeScene, WithoutAPaletteNothingIsWritten) {
    Build(EverySlot(), /*withPalette=*/false);
    h.Step(3);
    for (auto& e : kEntries) EXPECT_EQ(MaterialNamed(e.materialSlot)->color(), kFileColor);
    EXPECT_TRUE(h.log().texts(engine::LogLevel::Error).empty());
}

TEST_F(ThemeScene, ColoursLeftOutOfThePaletteFileAreZero) {
    h.WriteAsset("Settings/Sparse.json",
                 R"({"type": "MaterialColorStorage", "fields": {"m_botColor": [1, 0, 0, 1]}})");
    auto sparse = h.assets().Load<MaterialColorStorage>("Settings/Sparse");
    EXPECT_EQ(sparse->MBotColor(), Color(1, 0, 0, 1));
    // Zero includes alpha: a colour left out is transparent black, not opaque.
    EXPECT_EQ(sparse->MPlayerColor(), Color(0, 0, 0, 0));
    EXPECT_EQ(sparse->MDiamondColor(), Color(0, 0, 0, 0));
}

// One material in two slots: the later write of the fixed order stays. The player's colour
// is written twice, the second time after the drill, ground and mount.
struct SharedSlotsCase {
    // The two slots in the order of their last writes; the winner is the getter for the second
    // one's colour.
    const char* first;
    const char* second;
    Color (MaterialColorStorage::*winner)() const;
};

class SharedSlots : public ThemeScene, public testing::WithParamInterface<SharedSlotsCase> {};

TEST_P(SharedSlots, LaterWriteWins) {
    const SharedSlotsCase& c = GetParam();
    Build({{c.first, "Shared"}, {c.second, "Shared"}});
    h.Step();
    EXPECT_TRUE(SameColor(MaterialNamed("Shared")->color(), ((*Palette()).*c.winner)()));
}

// The first three cases need the player's second write: with only an early one, drill, ground or
// mount would win. The cases with the player first put that write before obstacle and diamond. The
// scene file lists slots alphabetically, obstacle ahead of player, so file order does not decide.
// Test names skip the "m_" prefix, as in drillMaterial_playerMaterial.
INSTANTIATE_TEST_SUITE_P(
    WriteOrder, SharedSlots,
    testing::Values(
        SharedSlotsCase{"m_drillMaterial", "m_playerMaterial", &MaterialColorStorage::MPlayerColor},
        SharedSlotsCase{"m_groundMaterial", "m_playerMaterial", &MaterialColorStorage::MPlayerColor},
        SharedSlotsCase{"m_mountMaterial", "m_playerMaterial", &MaterialColorStorage::MPlayerColor},
        SharedSlotsCase{"m_playerMaterial", "m_obstacleMaterial", &MaterialColorStorage::MObstacleColor},
        SharedSlotsCase{"m_playerMaterial", "m_diamondMaterial", &MaterialColorStorage::MDiamondColor},
        SharedSlotsCase{"m_botMaterial", "m_destructibleObstacleMaterial",
                        &MaterialColorStorage::MDestructibleObstacleColor},
        SharedSlotsCase{"m_destructibleGroundMaterial", "m_notDestructibleGroundMaterial",
                        &MaterialColorStorage::MNotDestructibleGroundColor},
        SharedSlotsCase{"m_notDestructibleGroundMaterial", "m_cloudsMaterial",
                        &MaterialColorStorage::MCloudsColor}),
    [](const auto& info) { return std::string(info.param.first + 2) + "_" + (info.param.second + 2); });

// The game scene's palette on the vehicles' shared materials, played and edited.
class GameTheme : public testing::TestWithParam<bool> {};

TEST_P(GameTheme, PaletteColoursTheVehicles) {
    const bool editing = GetParam();
    RegisterGameTypes();
    support::HarnessOptions o;
    // Loads the game's own assets in place of files written by the test, so the expected colours
    // are read from the loaded palette instead of being spelled out.
    o.assetsDir = DEEPLINE_SOURCE_ASSETS;
    support::Harness h(o);
    h.scene().SetEditMode(editing);
    ASSERT_TRUE(h.LoadScene("Game"));
    auto palette = h.assets().Load<MaterialColorStorage>("Settings/Palette");
    // The keys have the form of assetPath(), by which the loop below looks them up; a material
    // without a match is passed over.
    const std::map<std::string, Color> expected = {{"Materials/Game/PlayerBody", palette->MPlayerColor()},
                                                   {"Materials/Game/BotBody", palette->MBotColor()},
                                                   {"Materials/Game/Drill", palette->MDrillColor()}};
    // Spoil the colours first, so what is seen afterwards is the palette's doing.
    for (auto& [path, colour] : expected) h.assets().Load<Material>(path)->SetColor(kMagenta);
    h.Step();
    std::map<std::string, int> users;
    for (auto& obj : h.scene().objects())
        for (auto* r : obj->GetComponents<engine::Renderer>())
            for (auto& m : r->sharedMaterials())
                if (m && expected.count(m->assetPath())) {
                    // Counted per material slot, not per object, since a renderer can hold several
                    // materials.
                    ++users[m->assetPath()];
                    EXPECT_EQ(m->color(), expected.at(m->assetPath())) << obj->name();
                }
    // These counts keep the loop above from passing when no renderer uses the materials at all.
    EXPECT_EQ(users["Materials/Game/PlayerBody"], 1);
    EXPECT_EQ(users["Materials/Game/BotBody"], 1);
    EXPECT_EQ(users["Materials/Game/Drill"], 4);  // both drills of both vehicles
    // Editing runs the theme but not the game: no level is built.
    LevelManager* manager = LevelManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->started(), !editing);
}

INSTANTIATE_TEST_SUITE_P(PlayAndEdit, GameTheme, testing::Bool(),
                         [](const auto& info) { return info.param ? "Editing" : "Playing"; });
