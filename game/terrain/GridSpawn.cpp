/*
 * Grid spawning as free functions that keep no state: the caller owns the template, the running
 * position and the list, and must pass the same position and list again each frame for the grid to
 * continue.
 */
#include "game/terrain/GridSpawn.h"

#include "engine/core/Log.h"

namespace grid_spawn {

std::shared_ptr<engine::Template> LoadTemplate(const std::string& path, const std::string& owner) {
    if (path.empty()) {
        engine::Log::Error("{}: no template to spawn", owner);
        return nullptr;
    }
    return engine::Assets::LoadTemplate(path);
}

void SpawnRow(const engine::Template* tpl, int count, int width, engine::Vec2 offset, engine::Vec2 start,
              engine::Vec2& current, std::vector<engine::Ref<engine::SceneObject>>& spawned) {
    // Comparing as signed makes a negative count stop at once; as unsigned it would become a huge
    // number.
    if (static_cast<long long>(spawned.size()) >= count) return;
    for (int i = 0; i < width; ++i) {
        if (tpl)
            spawned.emplace_back(engine::Instantiate(*tpl, engine::Vec3(current.x, current.y, 0.0f),
                                                     engine::Quat(1, 0, 0, 0)));
        current.x += offset.x;
    }
    current = engine::Vec2(start.x, current.y + offset.y);
}

}  // namespace grid_spawn
