/*
 * Clears a transform's children and works out a fitting scale from the sizes of two boxes.
 */
#include "framework/core/utils/TransformTools.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

void TransformTools::RemoveAllChildren(engine::Transform& transform) {
    // Goes from the last index down, so that removing a child at once does not shift those still
    // to come.
    for (size_t i = transform.childCount(); i-- > 0;) {
        engine::Transform* child = transform.GetChild(i);
        if (!child) continue;
        engine::SceneObject& o = child->sceneObject();
        engine::Scene* s = o.scene();
        if (!s) continue;
        if (s->editMode()) {
            s->DestroyNow(&o);
        } else {
            o.SetActive(false);
            s->Destroy(&o);
        }
    }
}

float TransformTools::Calculate3DObjectScale(const engine::Bounds& gObjectBounds,
                                             const engine::Bounds& borderBounds) {
    engine::Vec3 o = gObjectBounds.size(), b = borderBounds.size();
    // The tightest axis decides: a 2 by 4 by 1 object in a 4 by 4 by 4 border gives 2, 1 and 4, so
    // the result is 1.
    return std::min({std::fabs(b.x / o.x), std::fabs(b.y / o.y), std::fabs(b.z / o.z)});
}
