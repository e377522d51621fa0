/*
 * Spawns a grid over several frames: the start step resets the list and the running position and
 * loads the template, and each update adds one row until the list is long enough. The list's size
 * is the only stop test, so it has to be reset together with the position.
 */
#include "game/terrain/GridSpawner.h"

#include "engine/core/Log.h"

void GridSpawner::OnStart() {
    spawnedObject.clear();
    currentPosition = startPosition;
    m_loaded.reset();
    if (_template.empty())
        engine::Log::Error("{} '{}': no template to spawn", type() ? type()->name : "GridSpawner", name());
    else
        m_loaded = engine::Assets::LoadTemplate(_template);  // null, with the error logged, when missing
}

void GridSpawner::OnUpdate() {
    if (static_cast<long long>(spawnedObject.size()) >= count) return;
    for (int i = 0; i < width; ++i) {
        // Without a template the rows still step but nothing is spawned.
        if (m_loaded)
            spawnedObject.emplace_back(
                engine::Instantiate(*m_loaded, engine::Vec3(currentPosition.x, currentPosition.y, 0.0f),
                                    engine::Quat(1, 0, 0, 0)));
        currentPosition.x += offset.x;
    }
    // Back to the first column, one row on: from (0, 5) with offset (2, -1) and width 3, copies
    // land at x 0, 2 and 4, then the next row starts at (0, 4).
    currentPosition = engine::Vec2(startPosition.x, currentPosition.y + offset.y);
}

void GridSpawner::Describe(engine::TypeBuilder<GridSpawner>& t) {
    t.Field("_template", &GridSpawner::_template);
    t.Field("count", &GridSpawner::count);
    t.Field("width", &GridSpawner::width);
    t.Field("offset", &GridSpawner::offset);
    t.Field("startPosition", &GridSpawner::startPosition);
}
