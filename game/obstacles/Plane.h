#pragma once
// A plane as a unit normal n and a distance D: f(p) = n . p + D. A point is on the
// front side when f(p) > 0; a point on the plane counts as the back side.
#include "engine/core/Math.h"

struct Plane {
    engine::Vec3 normal{0.0f};
    float distance = 0.0f;

    Plane() = default;
    // Through `point`, facing along `inNormal` (normalised; a near-zero normal gives the zero normal).
    Plane(engine::Vec3 inNormal, engine::Vec3 point)
        : normal(engine::Normalized(inNormal)), distance(-glm::dot(normal, point)) {}
    // Through three points, facing along (b - a) x (c - a); a degenerate triangle gives the
    // zero normal, so that no point is on its front side.
    Plane(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c)
        : normal(engine::Normalized(glm::cross(b - a, c - a))), distance(-glm::dot(normal, a)) {}

    float GetDistanceToPoint(engine::Vec3 p) const { return glm::dot(normal, p) + distance; }
    bool GetSide(engine::Vec3 p) const { return GetDistanceToPoint(p) > 0.0f; }
};
