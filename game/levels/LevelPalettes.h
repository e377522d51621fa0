#pragma once
// The levels' colour sets: assets/Levels/palettes.json, one set for each hand-made level (the
// set of level k is palette k). tools/make_levels.py paints the hand-made levels from it and the
// generator paints a generated level with one of them (LevelDesign::palette), so a colour changed
// there changes both. Sky<k> and Lip<k % 3> are the textures that go with palette k.
#include <array>
#include <string>
#include <vector>

struct LevelPalette {
    std::array<double, 3> ground{};        // the strata texture's tint at the top of the ground
    double groundBottom = 1.0;             // a generated level's ground at its bottom, relative to the top
    std::array<double, 2> strataOffset{};  // where the strata tile starts
    std::array<double, 3> tunnel{};        // the tunnel texture's tint
    std::string rim;                       // the colour of a tunnel's edge, "#rrggbb"
};

class LevelPalettes {
public:
    static constexpr const char* kFile = "Levels/palettes";  // .json under the assets folder
    static constexpr size_t kMaxFileBytes = 64 << 10;

    struct Set {
        std::vector<LevelPalette> palettes;
        std::string error;  // why the file could not be read ("" when fine)
    };

    // Reads a palettes file's text; a malformed one gives no palettes with `error` set.
    static Set Parse(const std::string& text);
    // The palettes of the current engine's assets (read once per assets folder).
    static const Set& Shipped();
    static void Forget();
    // Palette `index` of the shipped file. Throws engine::AssetError naming the file when it
    // cannot be read or has no such palette.
    static const LevelPalette& Get(int index);
};
