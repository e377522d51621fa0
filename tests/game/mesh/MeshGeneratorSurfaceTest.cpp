/*
 * Checks that a flat 2D outline becomes cap vertices, normals and a triangle fan appended to lists
 * that already hold data. The tests pass a start index of 2 to match the two entries in a fresh
 * Lists, so the expected triangles count from vertex 2. One unit square feeds the position,
 * winding and short-outline checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/mesh/MeshGeneratorSurface.h"

using engine::Vec2;
using engine::Vec3;

namespace {

struct Lists {
    std::vector<Vec3> vertices{Vec3(9.0f), Vec3(9.0f)};  // two vertices already there
    std::vector<uint32_t> triangles;
    std::vector<Vec3> normals{Vec3(9.0f), Vec3(9.0f)};
};

std::vector<SectionPoint> Square() {
    return {{Vec2(0, 0), Vec2(0, 1)},
            {Vec2(1, 0), Vec2(0, 1)},
            {Vec2(1, 1), Vec2(0, 1)},
            {Vec2(0, 1), Vec2(0, 1)}};
}

}  // namespace

TEST(MeshGeneratorSurfaceTest, PlacesPointsInTheCapPlaneWithOneNormal) {
    Lists l;
    const Vec3 centre(1, 2, 3), right(0, 0, -1), up(0, 1, 0), normal(-1, 0, 0);
    MeshGeneratorSurface::Generate(Square(), centre, right, up, normal, 2, true, l.vertices, l.triangles,
                                   l.normals);
    ASSERT_EQ(l.vertices.size(), 6u);
    ASSERT_EQ(l.normals.size(), 6u);
    // A point lands at centre + x * right + y * up: (1, 1) gives (1, 2, 3) + (0, 0, -1) + (0, 1,
    // 0) = (1, 3, 2).
    EXPECT_EQ(l.vertices[2], Vec3(1, 2, 3));
    EXPECT_EQ(l.vertices[3], Vec3(1, 2, 2));
    EXPECT_EQ(l.vertices[4], Vec3(1, 3, 2));
    EXPECT_EQ(l.vertices[5], Vec3(1, 3, 3));
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(l.normals[i], normal);
}

TEST(MeshGeneratorSurfaceTest, FanWindingFollowsTheClockwiseSwitch) {
    struct Case {
        bool clockwise;
        std::vector<uint32_t> triangles;
    };
    // Both fans start at vertex 2 and differ in the order of the other two corners. With false,
    // (0, 0), (1, 0), (1, 1) run counter-clockwise seen from +z, the side the normal points to.
    for (const Case& c : {Case{true, {2, 4, 3, 2, 5, 4}}, Case{false, {2, 3, 4, 2, 4, 5}}}) {
        Lists l;
        MeshGeneratorSurface::Generate(Square(), Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), 2,
                                       c.clockwise, l.vertices, l.triangles, l.normals);
        EXPECT_EQ(l.triangles, c.triangles) << "clockwise " << c.clockwise;
    }
}

TEST(MeshGeneratorSurfaceTest, FewerThanThreePointsAddVerticesButNoTriangle) {
    for (size_t m : {0u, 1u, 2u}) {
        Lists l;
        std::vector<SectionPoint> section = Square();
        section.resize(m);
        MeshGeneratorSurface::Generate(section, Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), 2,
                                       false, l.vertices, l.triangles, l.normals);
        EXPECT_EQ(l.vertices.size(), 2 + m);
        EXPECT_EQ(l.normals.size(), 2 + m);
        EXPECT_TRUE(l.triangles.empty()) << m << " points";
    }
}
