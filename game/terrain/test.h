#pragma once
// The play-only twin of MaskGenerator: the same fields and the same row-by-row spawning, but it
// never runs while a level is edited.
//
// The class is named `test` in level files and in code. It cannot share a translation unit with
// the test harness, whose namespace is also called `test`; tests reach it through the type registry.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

class test : public engine::Component {
public:
    const std::vector<engine::Ref<engine::SceneObject>>& SpawnedObjects() const { return spawnedObject; }
    engine::Vec2 CurrentPosition() const { return currentPosition; }

    void OnStart() override;
    void OnUpdate() override;

    static void Describe(engine::TypeBuilder<test>& t);

private:
    std::string _template;  // template resource path
    int count = 0;
    int width = 0;
    engine::Vec2 offset{0.0f};
    engine::Vec2 startPosition{0.0f};
    engine::Vec2 currentPosition{0.0f};
    std::vector<engine::Ref<engine::SceneObject>> spawnedObject;
    std::shared_ptr<engine::Template> m_loaded;
};
