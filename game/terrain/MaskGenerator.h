#pragma once
// The grid spawner that also runs while a level is edited, so a level designer sees the grid.
#include "game/terrain/GridSpawner.h"

class MaskGenerator : public GridSpawner {
public:
    static void Describe(engine::TypeBuilder<MaskGenerator>& t) { t.Mark("RunWhileEditing"); }
};
