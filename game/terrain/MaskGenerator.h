#pragma once
// Lays out a grid of copies of a template, one row per frame, top row first for a negative
// vertical step; also while a level is edited, so a level designer sees the grid. Spawning stops
// once `count` copies exist (whole rows, so 12 copies for a count of 10 in rows of 3).
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

class MaskGenerator : public engine::Component {
public:
    const std::vector<engine::Ref<engine::SceneObject>>& SpawnedObjects() const { return spawnedObject; }
    engine::Vec2 CurrentPosition() const { return currentPosition; }

    void OnStart() override;
    void OnUpdate() override;

    static void Describe(engine::TypeBuilder<MaskGenerator>& t);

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
