/*
 * Converts between Euler angles and quaternions, and grows and tests axis-aligned boxes.
 */
#include "engine/core/Math.h"

#include <glm/gtx/euler_angles.hpp>

namespace engine {

Quat QuatFromEulerDegrees(Vec3 d) {
    Vec3 r = glm::radians(d);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 EulerDegreesFromQuat(Quat q) {
    // Inverse of y * x * z: extract from the rotation matrix.
    glm::mat3 m = glm::mat3_cast(q);
    // For the product y * x * z, column 2, row 1 of the matrix holds -sin(x). Rounding can push it
    // just past 1, where asin would give NaN, hence the clamp.
    float sx = -m[2][1];
    sx = glm::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x at 90 or -90 degrees, y and z turn about the same axis, so z is set to 0 and y
        // carries the whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    Vec3 deg = glm::degrees(Vec3(x, y, z));
    // Negative angles move up a turn: -90 becomes 270.
    for (int i = 0; i < 3; ++i)
        if (deg[i] < 0) deg[i] += 360.0f;
    return deg;
}

Quat AngleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

void Bounds::Encapsulate(Vec3 p) {
    Vec3 mn = glm::min(min(), p), mx = glm::max(max(), p);
    *this = FromMinMax(mn, mx);
}

void Bounds::Encapsulate(const Bounds& b) {
    Encapsulate(b.min());
    Encapsulate(b.max());
}

bool Bounds::Contains(Vec3 p) const {
    Vec3 mn = min(), mx = max();
    return p.x >= mn.x && p.y >= mn.y && p.z >= mn.z && p.x <= mx.x && p.y <= mx.y && p.z <= mx.z;
}

}  // namespace engine
