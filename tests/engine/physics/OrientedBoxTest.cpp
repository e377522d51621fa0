#include <gtest/gtest.h>

#include "engine/physics/OrientedBox.h"

namespace {

using engine::OrientedBox;
using engine::Vec3;

OrientedBox Make(Vec3 c, Vec3 half, float zDegrees = 0.0f, float yDegrees = 0.0f, float xDegrees = 0.0f) {
    engine::Quat q = engine::QuatFromEulerDegrees(Vec3(xDegrees, yDegrees, zDegrees));
    OrientedBox b;
    b.center = c;
    b.half = half;
    for (int i = 0; i < 3; ++i) {
        Vec3 e(0.0f);
        e[i] = 1.0f;
        b.axis[i] = q * e;
    }
    return b;
}

struct Case {
    const char* name;
    OrientedBox a, b;
    bool overlaps;
};

TEST(OrientedBox, OverlapTable) {
    const Vec3 h(0.5f);
    const Case cases[] = {
        {"same place", Make({0, 0, 0}, h), Make({0, 0, 0}, h), true},
        {"apart on x", Make({0, 0, 0}, h), Make({1.01f, 0, 0}, h), false},
        {"touching faces count", Make({0, 0, 0}, h), Make({1.0f, 0, 0}, h), true},
        {"one inside the other", Make({0, 0, 0}, Vec3(5)), Make({1, 1, 1}, Vec3(0.1f)), true},
        {"rotated, in its bounding box only", Make({0, 0, 0}, h, 45), Make({0.6f, 0.6f, 0}, Vec3(0.05f)),
         false},
        {"rotated, inside", Make({0, 0, 0}, h, 45), Make({0.3f, 0.3f, 0}, Vec3(0.05f)), true},
        {"rotated corner reaches further on x", Make({0, 0, 0}, h, 45), Make({0.75f, 0, 0}, Vec3(0.05f)),
         true},
        {"both rotated, edge against edge apart", Make({0, 0, 0}, h, 45, 45), Make({1.5f, 0, 0}, h, 45, 45),
         false},
        {"flat boxes in one plane", Make({0, 0, 0}, Vec3(0.5f, 0.5f, 0)),
         Make({0.5f, 0.5f, 0}, Vec3(0.5f, 0.5f, 0)), true},
        {"flat boxes in parallel planes", Make({0, 0, 0}, Vec3(0.5f, 0.5f, 0)),
         Make({0, 0, 0.1f}, Vec3(0.5f, 0.5f, 0)), false},
        {"thin bar across, edges crossed", Make({0, 0, 0}, Vec3(2, 0.05f, 0.05f)),
         Make({0, 0, 0}, Vec3(2, 0.05f, 0.05f), 0, 90), true},
        // Ridges crossing at right angles: only the cross product of the two edges separates.
        {"crossed ridges apart", Make({0, 0, 0}, h, 45), Make({0, 1.42f, 0}, h, 0, 0, 45), false},
        {"crossed ridges touching", Make({0, 0, 0}, h, 45), Make({0, 1.40f, 0}, h, 0, 0, 45), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps) << c.name;
        EXPECT_EQ(c.b.Overlaps(c.a), c.overlaps) << c.name << " (swapped)";
    }
}

}  // namespace

namespace {

// The same box with its axes listed in another order: the overlap test then takes its general
// path, whatever the boxes' orientation.
OrientedBox Relabelled(const OrientedBox& b) {
    OrientedBox r = b;
    r.axis[0] = b.axis[1];
    r.axis[1] = b.axis[2];
    r.axis[2] = b.axis[0];
    r.half = Vec3(b.half.y, b.half.z, b.half.x);
    return r;
}

// Boxes on the world's axes take a short path; it must answer as the general test does, at
// every distance: apart, touching, overlapping, flat, one inside the other.
TEST(OrientedBox, BoxesOnTheWorldAxesAnswerAsTheGeneralTestDoes) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int overlapping = 0, apart = 0;
    for (int i = 0; i < 4000; ++i) {
        OrientedBox a, b;
        a.center = Vec3(next(), next(), next()) * 4.0f - Vec3(2.0f);
        a.half = Vec3(next(), next(), i % 7 == 0 ? 0.0f : next());
        b.half = Vec3(next(), next(), next());
        b.center = a.center + (Vec3(next(), next(), next()) * 2.0f - Vec3(1.0f)) * (a.half + b.half) * 1.2f;
        if (i % 5 == 0) b.center.x = a.center.x + a.half.x + b.half.x;  // faces touching exactly
        const bool fast = a.Overlaps(b);
        EXPECT_EQ(fast, Relabelled(a).Overlaps(Relabelled(b))) << i;
        EXPECT_EQ(fast, b.Overlaps(a)) << i;
        (fast ? overlapping : apart)++;
    }
    EXPECT_GT(overlapping, 500);
    EXPECT_GT(apart, 500);
}

}  // namespace
