#pragma once
// The row-by-row grid spawning shared by MaskGenerator and its play-only twin `test`.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace grid_spawn {

// The template named by `path`, or null (with the error logged) when there is none.
std::shared_ptr<engine::Template> LoadTemplate(const std::string& path, const std::string& owner);

// One frame of spawning: unless `spawned` already holds `count` copies, spawns one row of `width`
// copies of `tpl` from `current` stepping by `offset.x` (world positions, no rotation, no parent),
// then moves `current` to the next row: (start.x, current.y + offset.y). Without a template the
// rows still step but nothing is spawned.
void SpawnRow(const engine::Template* tpl, int count, int width, engine::Vec2 offset, engine::Vec2 start,
              engine::Vec2& current, std::vector<engine::Ref<engine::SceneObject>>& spawned);

}  // namespace grid_spawn
