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
