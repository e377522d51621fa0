#pragma once
// The play-only twin of MaskGenerator: the same fields and the same row-by-row spawning, but it
// never runs while a level is edited. The class is named `test` in level files and in code.
#include "game/terrain/GridSpawner.h"

class test : public GridSpawner {
public:
    static void Describe(engine::TypeBuilder<test>&) {}
};
