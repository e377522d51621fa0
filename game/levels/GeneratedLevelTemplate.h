#pragma once
// A generated level as an ordinary level template: the same tree tools/make_levels.py writes
// for the hand-made levels (sky and clouds, tunnel, rim, ground, lip, the pool of diggable
// cells under a MaskManager, the items, the finish line, LevelTuning on the root), with the
// items grouped by section under objects named after what each section asks for. The game
// builds the level from this text through the asset loader, exactly as it builds a template
// file, and the text saved as Prefabs/Levels/Level<N>.json is a hand-made level from then on.
#include <string>

#include "game/levels/LevelDesign.h"

namespace GeneratedLevelTemplate {

// The template's JSON text; `indent` < 0 writes it on one line (as the game lays it out),
// otherwise indented by that many blanks (for a file a designer edits).
std::string Text(const LevelDesign& design, int indent = -1);

// The resource name it stands for, as a file would: "Generated/Level57".
std::string Name(int level);

}  // namespace GeneratedLevelTemplate
