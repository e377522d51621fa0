#pragma once
// Vector, quaternion and colour types shared by every layer.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    Vec4 ToVec4() const { return {r, g, b, a}; }
};

// Normalising a vector of length 0.00001 or less gives the zero vector.
inline constexpr float kNormalizeEpsilon = 1e-5f;
inline Vec2 Normalized(Vec2 v) {
    float len = glm::length(v);
    return len > kNormalizeEpsilon ? v / len : Vec2(0.0f);
}
inline Vec3 Normalized(Vec3 v) {
    float len = glm::length(v);
    return len > kNormalizeEpsilon ? v / len : Vec3(0.0f);
}
inline Vec3 Widen(Vec2 v) {
    return {v.x, v.y, 0.0f};
}

// Rotation from Euler angles in degrees, applied z, then x, then y (the order level files use).
Quat QuatFromEulerDegrees(Vec3 degrees);
Vec3 EulerDegreesFromQuat(Quat q);
// Rotation of `degrees` about `axis`.
Quat AngleAxis(float degrees, Vec3 axis);

struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    static Bounds FromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
    void Encapsulate(Vec3 p);
    void Encapsulate(const Bounds& b);
    bool Contains(Vec3 p) const;
    bool operator==(const Bounds&) const = default;
};

}  // namespace engine
