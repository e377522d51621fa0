// `deepline --list-components`: the listing of what a level file can hold, read off the type
// registry. docs/LEVELS.md must be its current output, and it must cover every component type and
// field the shipped templates and scenes use.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

std::string Listing() {
    support::ProcessResult r =
        support::RunProcess(support::ShellQuote(DEEPLINE_BIN_DIR "/deepline") + " --list-components");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

// The listing's sections: type name -> its own fields (name -> the row's cells after the name), and
// the type it says it is based on.
struct Section {
    std::map<std::string, std::vector<std::string>> fields;
    std::string base;
};

std::map<std::string, Section> Parse(const std::string& md) {
    std::map<std::string, Section> out;
    std::istringstream in(md);
    std::string line;
    Section* current = nullptr;
    const std::regex heading(R"(^### (\S+)$)"), based(R"(^Based on \[(\w+)\]\(#\w+\))"),
        row(R"(^\| `([^`]+)` \|(.*)\|$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, heading)) {
            current = &out[m[1]];
        } else if (current && std::regex_search(line, m, based)) {
            current->base = m[1];
        } else if (current && std::regex_match(line, m, row)) {
            std::vector<std::string> cells;
            std::string rest = m[2];
            for (size_t start = 0;;) {
                size_t bar = rest.find(" | ", start);
                std::string cell =
                    rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                cells.push_back(std::regex_replace(cell, std::regex(R"(^ +| +$)"), ""));
                if (bar == std::string::npos) break;
                start = bar + 3;
            }
            current->fields[m[1]] = cells;
        }
    }
    return out;
}

TEST(ComponentList, TheCommittedLevelsDocumentIsTheListingOfTheRegistry) {
    std::string listing = Listing();
    std::string doc = support::ReadFile(DEEPLINE_SOURCE_DIR "/docs/LEVELS.md");
    ASSERT_FALSE(doc.empty()) << "docs/LEVELS.md is missing";
    EXPECT_TRUE(listing == doc) << "docs/LEVELS.md is not the listing of the current types: run\n"
                                   "  build/default/bin/deepline --list-components > docs/LEVELS.md";
    // Every value type has a name a level designer reads, never the compiler's.
    EXPECT_EQ(listing.find("::"), std::string::npos);
    EXPECT_EQ(listing.find("| ? |"), std::string::npos) << "a field without a default";
}

// Each kind of value comes out with its name and its default as a fresh component holds it, an
// abstract base's fields from a component based on it, ranges and enum names from the registry.
TEST(ComponentList, FieldsShowTheirTypeDefaultAndAllowedValues) {
    std::map<std::string, Section> sections = Parse(Listing());
    struct Case {
        const char* type;
        const char* field;
        std::vector<std::string> cells;  // type, default [, allowed]
    };
    const Case cases[] = {
        {"BoxCollider", "m_size", {"vector of 3", "`[1, 1, 1]`"}},
        {"Collider", "m_isTrigger", {"bool", "`false`"}},
        {"Canvas", "m_referenceResolution", {"vector of 2", "`[1080, 1920]`"}},
        {"Button", "m_target", {"reference to Component", "none"}},
        {"Button", "m_operation", {"string", "`\"\"`"}},
        {"Button", "m_clickSound", {"AudioClip asset", "none"}},
        {"Button", "m_pressedTint", {"colour", "`[0.78, 0.78, 0.78, 1]`"}},
        {"CrateFeedback", "m_crackSprites", {"list of Texture2D asset", "empty"}},
        {"CrateFeedback", "m_flashSeconds", {"number", "`0.12`"}},
        {"ColorObstacle", "CutCascades", {"integer", "`5`", "0 to 10"}},
        {"LineManager", "m_lineRenderer", {"reference to LineRenderer", "none"}},
        {"BotController", "m_botLines", {"list of list of vector of 3", "empty"}},
        {"SpriteRenderer", "m_maskInteraction", {"enum (integer)", "`0`"}},
        {"Text",
         "m_alignment",
         {"enum (name)", "`\"MiddleCenter\"`",
          "UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, "
          "LowerCenter, "
          "LowerRight"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        ASSERT_TRUE(sections.count(c.type));
        const auto& fields = sections[c.type].fields;
        ASSERT_TRUE(fields.count(c.field));
        std::vector<std::string> cells = fields.at(c.field);
        if (c.cells.size() == 2 && cells.size() == 3 && cells[2].empty()) cells.pop_back();
        EXPECT_EQ(cells, c.cells);
    }
    EXPECT_EQ(sections["BoxCollider"].base, "Collider");
    EXPECT_EQ(sections["Text"].base, "UiGraphic");
}

// Every component entry of the shipped templates and scenes names a listed type, and each of its
// fields is listed for that type or one it is based on: the listing covers what real files use. The
// framework's service templates (Prefabs/Services, ProjectContext.json) are not level material and
// their types are not the game's.
TEST(ComponentList, CoversEveryComponentAndFieldTheShippedFilesUse) {
    std::map<std::string, Section> sections = Parse(Listing());
    std::set<std::string> seenTypes;
    int entries = 0;
    auto check = [&](const nlohmann::json& component, const std::string& file) {
        std::string type = component.at("type");
        seenTypes.insert(type);
        ++entries;
        ASSERT_TRUE(sections.count(type)) << file << ": component " << type << " is not listed";
        if (!component.contains("fields")) return;
        for (const auto& [key, value] : component.at("fields").items()) {
            bool found = false;
            for (std::string t = type; !t.empty() && !found; t = sections[t].base)
                found = sections[t].fields.count(key) > 0;
            EXPECT_TRUE(found) << file << ": field " << type << "." << key << " is not listed";
        }
    };
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                              const std::string& file) {
        if (j.is_object()) {
            if (j.contains("components") && j["components"].is_array())
                for (const auto& c : j["components"])
                    if (c.is_object() && c.contains("type")) check(c, file);
            for (const auto& [k, v] : j.items()) walk(v, file);
        } else if (j.is_array()) {
            for (const auto& v : j) walk(v, file);
        }
    };
    for (const char* dir : {"/Resources/Prefabs", "/Scenes"})
        for (const auto& e : fs::recursive_directory_iterator(std::string(DEEPLINE_SOURCE_ASSETS) + dir))
            if (e.path().extension() == ".json" && e.path().parent_path().filename() != "Services")
                walk(nlohmann::json::parse(support::ReadFile(e.path().string())), e.path().string());
    EXPECT_GT(entries, 100);
    // Level files and the game scene between them use the vehicles, the finish line and the cells.
    for (const char* t :
         {"Finish", "LevelTuning", "SpriteMask", "BoxCollider", "PlayerController", "BotController"})
        EXPECT_TRUE(seenTypes.count(t)) << t;
}

}  // namespace
