#pragma once
// Lays out a grid of copies of a template, one row per frame: `width` copies from the running
// spawn point stepping by `offset.x`, then the next row `offset.y` lower (or higher). Spawning
// stops once `count` copies exist, in whole rows (12 copies for a count of 10 in rows of 3).
// MaskGenerator and its play-only twin `test` are this one behaviour with the same fields.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

class GridSpawner : public engine::Component {
public:
    const std::vector<engine::Ref<engine::SceneObject>>& SpawnedObjects() const { return spawnedObject; }
    engine::Vec2 CurrentPosition() const { return currentPosition; }

    void OnStart() override;
    void OnUpdate() override;

    static void Describe(engine::TypeBuilder<GridSpawner>& t);

private:
    std::string _template;  // template resource path, e.g. "Prefabs/Terrain/Cell"
    int count = 0;
    int width = 0;
    engine::Vec2 offset{0.0f};
    engine::Vec2 startPosition{0.0f};
    engine::Vec2 currentPosition{0.0f};
    std::vector<engine::Ref<engine::SceneObject>> spawnedObject;
    std::shared_ptr<engine::Template> m_loaded;
};
