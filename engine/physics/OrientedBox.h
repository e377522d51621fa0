#pragma once
// A box in world space with its own axes, and the exact overlap test between two of them.
#include "engine/core/Math.h"

namespace engine {

struct OrientedBox {
    Vec3 center{0.0f};
    Vec3 axis[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};  // unit length, orthogonal
    Vec3 half{0.0f};                                               // half extents along the axes

    // True when the two closed boxes share at least one point (boxes that only touch
    // overlap; flat boxes of zero thickness work). Separating-axis test over 15 axes.
    bool Overlaps(const OrientedBox& b) const;
};

}  // namespace engine
