#include "engine/physics/OrientedBox.h"

#include <cmath>

namespace engine {

namespace {

bool AxisAligned(const OrientedBox& o) {
    return o.axis[0] == Vec3(1, 0, 0) && o.axis[1] == Vec3(0, 1, 0) && o.axis[2] == Vec3(0, 0, 1);
}

}  // namespace

bool OrientedBox::Overlaps(const OrientedBox& b) const {
    const OrientedBox& a = *this;
    // Two boxes on the world's axes (cells, most triggers): every test below then has a
    // threshold of at least the two half extents along one axis, and at most that plus a
    // slack of a few millionths of the boxes' size. So the answer is plain where the gap
    // along each axis is clear of that slack; only boxes within it take the full test.
    if (AxisAligned(a) && AxisAligned(b)) {
        const Vec3 d = glm::abs(b.center - a.center), reach = a.half + b.half;
        const float slack = 1e-5f * (reach.x + reach.y + reach.z) + 1e-30f;
        if (d.x <= reach.x && d.y <= reach.y && d.z <= reach.z) return true;
        if (d.x > reach.x + slack || d.y > reach.y + slack || d.z > reach.z + slack) return false;
    }
    // Small slack on the rotation terms so that near-parallel edges (whose cross products
    // are close to zero) never create a false separating axis.
    constexpr float kEps = 1e-6f;
    float r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axis[i], b.axis[j]);
            ar[i][j] = std::fabs(r[i][j]) + kEps;
        }
    Vec3 d = b.center - a.center;
    float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
    const float* ha = &a.half.x;
    const float* hb = &b.half.x;

    for (int i = 0; i < 3; ++i) {
        float ra = ha[i];
        float rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
        if (std::fabs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
        float rb = hb[j];
        float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(tj) > ra + rb) return false;
    }
    // Cross products of an axis of A with an axis of B.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            float rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(tl) > ra + rb) return false;
        }
    }
    return true;
}

}  // namespace engine
