#pragma once
// A generated level as an ordinary level template: the same tree tools/make_levels.py writes
// for the hand-made levels (sky and clouds, tunnel, rim, ground, lip, the pool of diggable
// cells under a MaskManager, the items, the finish line, LevelTuning on the root), with the
// items grouped by section under objects named after what each section asks for, painted in
// one of assets/Levels/palettes.json's colour sets (LevelPalettes). The game builds the level
// from the template's JSON value through the asset loader, exactly as it builds a template file
// (without writing the text and reading it back), and the text saved as
// Prefabs/Levels/Level<N>.json is a hand-made level from then on.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "game/levels/LevelDesign.h"

namespace GeneratedLevelTemplate {

// The template's JSON text; `indent` < 0 writes it on one line (as the level's fingerprint
// reads it), otherwise indented by that many blanks (for a file a designer edits). The palette
// is read from the current engine's assets: throws engine::AssetError when it cannot be.
std::string Text(const LevelDesign& design, int indent = -1);

// The same template as a JSON value: what parsing Text(design) gives, keys and values alike.
nlohmann::json Value(const LevelDesign& design);

// The resource name it stands for, as a file would: "Generated/Level57".
std::string Name(int level);

}  // namespace GeneratedLevelTemplate
