#pragma once
// One point of a cross-section swept along a path: where it sits in the section
// plane and the normal its side vertices get.
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

struct SectionPoint {
    // x along the frame's right axis, y along its up axis.
    engine::Vec2 localPosition{0.0f};
    // Taken as the mesh-space (x, y, 0) normal of the side vertices made from this point.
    engine::Vec2 localNormal{0.0f};

    bool operator==(const SectionPoint&) const = default;

    static void Describe(engine::TypeBuilder<SectionPoint>& t);
};
