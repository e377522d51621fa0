#pragma once
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

class SceneObjectTools {
public:
    // World bounds around every drawn mesh of the object and its active descendants; centre
    // and size 0 when there is none.
    static engine::Bounds GetSceneObjectBounds(engine::SceneObject& gObject);
};
