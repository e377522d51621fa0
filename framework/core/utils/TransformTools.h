#pragma once
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

class TransformTools {
public:
    // Removes every child, last first: while playing each child is switched off at once and
    // destroyed at the end of the frame; while editing it is destroyed at once.
    static void RemoveAllChildren(engine::Transform& transform);
    // The largest uniform scale at which a box of the first size fits into a box of the second.
    static float Calculate3DObjectScale(const engine::Bounds& gObjectBounds,
                                        const engine::Bounds& borderBounds);
};
