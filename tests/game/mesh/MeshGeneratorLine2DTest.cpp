/*
 * Checks a generator that sweeps a flat section along a path into one mesh: a start cap, a band of
 * quads for each path segment, then an end cap. With m section points and n path points the
 * vertices run m, then 4(m - 1)(n - 1), then m, and the tests index straight into that layout.
 * Expected results come from three sources: literals worked out by hand, a recorded table of exact
 * floats, and an independent sweep in the anonymous namespace run on random input. Other tests
 * cover degenerate input, index width and sweeping again into an existing mesh.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "game/mesh/MeshGeneratorLine2D.h"

using engine::IndexFormat;
using engine::Mesh;
using engine::Vec2;
using engine::Vec3;

namespace {

// A closed flattened octagon, its ninth point repeating the first.
std::vector<SectionPoint> Octagon() {
    // Nine points make eight edges, so a cap has 9 vertices and 7 triangles and each path segment
    // adds 32 vertices and 16 triangles. The literals 50, 90, 41 and 14 + 16 per segment in the
    // tests below rest on these counts, so changing the number of points means changing them too.
    return {
        {{-0.06f, 0.06f}, {0, 1}},  {{0.06f, 0.06f}, {0, 1}},   {{0.1f, 0.01f}, {1, 0}},
        {{0.1f, -0.01f}, {1, 0}},   {{0.06f, -0.06f}, {0, -1}}, {{-0.06f, -0.06f}, {0, -1}},
        {{-0.1f, -0.01f}, {-1, 0}}, {{-0.1f, 0.01f}, {-1, 0}},  {{-0.06f, 0.06f}, {0, 1}},
    };
}

// Here t counts triangles, not indices: triangle 7 is read from entries 21 to 23. There is no
// bounds check, so callers assert the length of the index list first.
std::vector<uint32_t> Triangle(const Mesh& mesh, size_t t) {
    const auto& tri = mesh.GetTriangles();
    return {tri[3 * t], tri[3 * t + 1], tri[3 * t + 2]};
}

// Compares axis by axis, so tol bounds each coordinate's error rather than the distance between
// the points. The failures are non-fatal, and a loop carries on to report its other vertices.
void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what, float tol = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// The sweep written out step by step, block by block, as a second opinion.
struct Reference {
    // Positions and normals are pushed in step, one normal per position, and triangles holds three
    // indices into them per face.
    std::vector<Vec3> vertices, normals;
    std::vector<uint32_t> triangles;
};
// Needs at least two path points, since it reads p[1] and p[n - 1] without checking. A section
// with fewer than two points is fine: the band loop tests j + 1 < m, which does not wrap when m is
// 0, and the caps then add at most one vertex each.
Reference Sweep(const std::vector<SectionPoint>& sec, const std::vector<Vec3>& p) {
    // Section x is laid along this axis, so a point with x = -0.06 ends up at z = +0.06. The test
    // paths stay in the xy plane, at right angles to it.
    const Vec3 R(0, 0, -1);
    // The up axis of segment i, which runs from p[i - 1] to p[i], so i must lie in 1..n - 1. A
    // step along (1, 0, 0) gives (0, -1, 0), and one along (0, 1, 0) gives (1, 0, 0).
    auto up = [&](size_t i) {
        return engine::Normalized(glm::cross(R, engine::Normalized(p[i] - p[i - 1])));
    };
    auto place = [&](Vec3 at, const SectionPoint& s, Vec3 u) {
        return at + s.localPosition.x * R + s.localPosition.y * u;
    };
    Reference r;
    const size_t n = p.size(), m = sec.size();
    // Adds one copy of the section and a fan from its first point. The base index o has to be
    // taken before the points are pushed. The two ends face opposite ways, hence the flag that
    // swaps the last two corners of each triangle; with fewer than three points no triangle is
    // made.
    auto cap = [&](Vec3 centre, Vec3 u, Vec3 normal, bool clockwise) {
        const auto o = static_cast<uint32_t>(r.vertices.size());
        for (const SectionPoint& s : sec) {
            r.vertices.push_back(place(centre, s, u));
            r.normals.push_back(normal);
        }
        for (uint32_t i = 2; i < m; ++i) {
            if (clockwise)
                r.triangles.insert(r.triangles.end(), {o, o + i, o + i - 1});
            else
                r.triangles.insert(r.triangles.end(), {o, o + i - 1, o + i});
        }
    };
    // The end caps use the up axis of their own segment unaveraged, as there is no neighbour
    // beyond them, and their normals point outwards along the path.
    cap(p[0], up(1), -engine::Normalized(p[1] - p[0]), true);
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 0; j + 1 < m; ++j) {
            // A and B are the edge's two points at the segment's start, C and D the same two at
            // its end.
            const SectionPoint &s = sec[j], &t = sec[j + 1];
            Vec3 A = place(p[i - 1], s, up(i)), B = place(p[i - 1], t, up(i));
            Vec3 C = place(p[i], s, up(i)), D = place(p[i], t, up(i));
            // At an inner path point the corner is the mean of its places under the two adjoining
            // segments' up axes. The first segment is left out because up(0) would read before the
            // path. Segment i's C and D thus equal segment i + 1's A and B, so the bands meet
            // without a gap.
            if (i >= 2) {
                A = 0.5f * (A + place(p[i - 1], s, up(i - 1)));
                B = 0.5f * (B + place(p[i - 1], t, up(i - 1)));
            }
            // The same averaging at the segment's far end. The last segment is skipped because
            // up(n) would read past the path; with n = 2 the bound is 0 and the single segment is
            // not averaged at either end.
            if (i <= n - 2) {
                C = 0.5f * (C + place(p[i], s, up(i + 1)));
                D = 0.5f * (D + place(p[i], t, up(i + 1)));
            }
            r.vertices.insert(r.vertices.end(), {A, B, C, D});
            // Taken after the insert, so A, B, C, D are c - 4 to c - 1 and the two triangles are
            // B, C, A and B, D, C. For the octagon's first quad c is 13, giving 10, 11, 9 and 10,
            // 12, 11.
            const auto c = static_cast<uint32_t>(r.vertices.size());
            r.triangles.insert(r.triangles.end(), {c - 3, c - 2, c - 4, c - 3, c - 1, c - 2});
            // Side normals are copied from the section as they are: neither scaled to unit length,
            // nor averaged at corners, nor turned with the path.
            const Vec3 ns = engine::Widen(s.localNormal), nt = engine::Widen(t.localNormal);
            r.normals.insert(r.normals.end(), {ns, nt, ns, nt});
        }
    cap(p[n - 1], up(n - 1), engine::Normalized(p[n - 1] - p[n - 2]), false);
    return r;
}

// Distance in units in the last place (+0 and -0 are the same point).
int64_t UlpDistance(float a, float b) {
    // Turns a float's bits into an integer that rises with its value. Negative floats have bits
    // that grow with magnitude, so the sign bit is cleared and the result negated; both zeros then
    // map to 0, and the smallest positive and negative floats are 2 apart. The subtraction is done
    // in 64 bits because values of opposite sign can differ by more than 32 bits hold.
    auto ordered = [](float f) {
        int32_t i;
        // Copying the bytes reads the bits without breaking the aliasing rules, as a pointer cast
        // would.
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? -static_cast<int64_t>(i & 0x7fffffff) : static_cast<int64_t>(i);
    };
    return std::llabs(ordered(a) - ordered(b));
}

}  // namespace

// A recorded sweep, kept to the last bit: a lopsided open section (normals not unit) along a
// path with turns of several angles, a repeated point and a reversal. Any rewrite of the sweep
// must give these positions and normals within one unit in the last place, and these indices.
TEST(MeshGeneratorLine2DTest, RecordedSweepStaysWithinOneUlp) {
    const std::vector<SectionPoint> sec{{{-0.07f, 0.05f}, {0.0f, 1.0f}},
                                        {{0.03f, 0.09f}, {0.6f, 0.8f}},
                                        {{0.11f, -0.02f}, {1.0f, 0.0f}},
                                        {{-0.04f, -0.08f}, {-0.3f, -0.9f}}};
    // Points 2 and 3 coincide, so the segment between them has a zero up axis and the rings there
    // keep only half their offset. The last step, (0.35, 0.25), runs back against (-0.7, -0.5), so
    // the two up axes cancel at (0.2, -1.6) and the rows there differ only in z.
    const std::vector<Vec3> path{{0.0f, 0.0f, 0.0f},  {0.7f, -0.3f, 0.0f}, {0.9f, -1.1f, 0.0f},
                                 {0.9f, -1.1f, 0.0f}, {0.2f, -1.6f, 0.0f}, {0.55f, -1.35f, 0.0f}};
    struct Row {
        Vec3 position, normal;
    };
    // Hexadecimal literals give the floats exactly, with no decimal rounding to eat into the
    // one-unit allowance. With 4 section and 6 path points there are 4 + 4 * 3 * 5 + 4 = 68 rows,
    // in the order start cap, quads as A, B, C, D, end cap. Row 0 has z = 0.07, the first section
    // point's x of -0.07 negated.
    const std::vector<Row> expected{
        {{-0x1.42b2ep-6f, -0x1.787b58p-5f, 0x1.1eb852p-4f}, {-0x1.d69a2cp-1f, 0x1.935f96p-2f, -0x0p+0f}},
        {{-0x1.226dcap-5f, -0x1.52d56ap-4f, -0x1.eb851ep-6f}, {-0x1.d69a2cp-1f, 0x1.935f96p-2f, -0x0p+0f}},
        {{0x1.0228b2p-7f, 0x1.2d2f7ap-6f, -0x1.c28f5cp-4f}, {-0x1.d69a2cp-1f, 0x1.935f96p-2f, -0x0p+0f}},
        {{0x1.0228b2p-5f, 0x1.2d2f7ap-4f, 0x1.47ae14p-5f}, {-0x1.d69a2cp-1f, 0x1.935f96p-2f, -0x0p+0f}},
        {{-0x1.42b2ep-6f, -0x1.787b58p-5f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{-0x1.226dcap-5f, -0x1.52d56ap-4f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.54f0a4p-1f, -0x1.50f064p-2f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.46f8d6p-1f, -0x1.68baf2p-2f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{-0x1.226dcap-5f, -0x1.52d56ap-4f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.0228b2p-7f, 0x1.2d2f7ap-6f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.46f8d6p-1f, -0x1.68baf2p-2f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.6d624cp-1f, -0x1.274decp-2f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.0228b2p-7f, 0x1.2d2f7ap-6f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.0228b2p-5f, 0x1.2d2f7ap-4f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.6d624cp-1f, -0x1.274decp-2f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.825604p-1f, -0x1.039e18p-2f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.54f0a4p-1f, -0x1.50f064p-2f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.46f8d6p-1f, -0x1.68baf2p-2f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.c061d4p-1f, -0x1.1b26f8p+0f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.b672aap-1f, -0x1.1c64dep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.46f8d6p-1f, -0x1.68baf2p-2f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.6d624cp-1f, -0x1.274decp-2f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.b672aap-1f, -0x1.1c64dep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.d1c462p-1f, -0x1.18faa8p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.6d624cp-1f, -0x1.274decp-2f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.825604p-1f, -0x1.039e18p-2f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.d1c462p-1f, -0x1.18faa8p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.e0ab24p-1f, -0x1.171ddp+0f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.c061d4p-1f, -0x1.1b26f8p+0f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.b672aap-1f, -0x1.1c64dep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.c55c32p-1f, -0x1.14646p+0f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.bf6884p-1f, -0x1.1039cep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.b672aap-1f, -0x1.1c64dep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.d1c462p-1f, -0x1.18faa8p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.bf6884p-1f, -0x1.1039cep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.cfc6a4p-1f, -0x1.1baee4p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.d1c462p-1f, -0x1.18faa8p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.e0ab24p-1f, -0x1.171ddp+0f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.cfc6a4p-1f, -0x1.1baee4p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.d8b428p-1f, -0x1.21eecp+0f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.c55c32p-1f, -0x1.14646p+0f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.bf6884p-1f, -0x1.1039cep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.bf6884p-1f, -0x1.1039cep+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.cfc6a4p-1f, -0x1.1baee4p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.cfc6a4p-1f, -0x1.1baee4p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.d8b428p-1f, -0x1.21eecp+0f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.287acep-1f, -0x1.64040cp+0f, 0x1.1eb852p-4f}, {0x0p+0f, 0x1p+0f, 0x0p+0f}},
        {{0x1.34622ap-1f, -0x1.6c5932p+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.34622ap-1f, -0x1.6c5932p+0f, -0x1.eb851ep-6f}, {0x1.333334p-1f, 0x1.99999ap-1f, 0x0p+0f}},
        {{0x1.13a5ecp-1f, -0x1.556f06p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.99999ap-3f, -0x1.99999ap+0f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.13a5ecp-1f, -0x1.556f06p+0f, -0x1.c28f5cp-4f}, {0x1p+0f, 0x0p+0f, 0x0p+0f}},
        {{0x1.01caep-1f, -0x1.48ef4cp+0f, 0x1.47ae14p-5f}, {-0x1.333334p-2f, -0x1.ccccccp-1f, 0x0p+0f}},
        {{0x1.287acep-1f, -0x1.64040cp+0f, 0x1.1eb852p-4f}, {0x1.a0a1acp-1f, 0x1.29980cp-1f, 0x0p+0f}},
        {{0x1.34622ap-1f, -0x1.6c5932p+0f, -0x1.eb851ep-6f}, {0x1.a0a1acp-1f, 0x1.29980cp-1f, 0x0p+0f}},
        {{0x1.13a5ecp-1f, -0x1.556f06p+0f, -0x1.c28f5cp-4f}, {0x1.a0a1acp-1f, 0x1.29980cp-1f, 0x0p+0f}},
        {{0x1.01caep-1f, -0x1.48ef4cp+0f, 0x1.47ae14p-5f}, {0x1.a0a1acp-1f, 0x1.29980cp-1f, 0x0p+0f}},
    };
    // Two triangles per cap and two for each of the 15 quads make 34, or 102 indices. The caps
    // turn opposite ways: 0, 2, 1 at the start but 64, 65, 66 at the end.
    const std::vector<uint32_t> triangles{
        0,  2,  1,  0,  3,  2,  5,  6,  4,  5,  7,  6,  9,  10, 8,  9,  11, 10, 13, 14, 12,
        13, 15, 14, 17, 18, 16, 17, 19, 18, 21, 22, 20, 21, 23, 22, 25, 26, 24, 25, 27, 26,
        29, 30, 28, 29, 31, 30, 33, 34, 32, 33, 35, 34, 37, 38, 36, 37, 39, 38, 41, 42, 40,
        41, 43, 42, 45, 46, 44, 45, 47, 46, 49, 50, 48, 49, 51, 50, 53, 54, 52, 53, 55, 54,
        57, 58, 56, 57, 59, 58, 61, 62, 60, 61, 63, 62, 64, 65, 66, 64, 66, 67,
    };

    const auto mesh = MeshGeneratorLine2D().Generate(sec, path);
    // The sizes are asserted, not just expected, because the loop below indexes the mesh by the
    // table's length.
    ASSERT_EQ(mesh->vertexCount(), expected.size());
    ASSERT_EQ(mesh->normals().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(UlpDistance(mesh->vertices()[i][a], expected[i].position[a]), 1)
                << "vertex " << i << " axis " << a << ": " << mesh->vertices()[i][a];
            EXPECT_LE(UlpDistance(mesh->normals()[i][a], expected[i].normal[a]), 1)
                << "normal " << i << " axis " << a << ": " << mesh->normals()[i][a];
        }
    EXPECT_EQ(mesh->GetTriangles(), triangles);
}

TEST(MeshGeneratorLine2DTest, TwoPointPathGivesCapsAndOneBandInOrder) {
    MeshGeneratorLine2D generator;
    const std::vector<Vec3> path{{0, 0, 0}, {1, 0, 0}};
    const auto mesh = generator.Generate(Octagon(), path);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(generator.generatedMesh(), mesh);
    // 9 + 4 * 8 + 9 = 50 vertices, and 7 + 16 + 7 = 30 triangles make the 90 indices below.
    ASSERT_EQ(mesh->vertexCount(), 50u);
    ASSERT_EQ(mesh->normals().size(), 50u);
    ASSERT_EQ(mesh->GetTriangles().size(), 90u);
    EXPECT_EQ(mesh->subMeshCount(), 1);
    EXPECT_EQ(mesh->uv().size(), 50u);
    EXPECT_EQ(mesh->indexFormat(), IndexFormat::UInt16);

    // Start cap: a clockwise fan from vertex 0.
    for (uint32_t i = 2; i <= 8; ++i) EXPECT_THAT(Triangle(*mesh, i - 2), testing::ElementsAre(0, i, i - 1));
    // First quad: vertices 9..12 as A, B, C, D.
    EXPECT_THAT(Triangle(*mesh, 7), testing::ElementsAre(10, 11, 9));
    EXPECT_THAT(Triangle(*mesh, 8), testing::ElementsAre(10, 12, 11));
    // End cap: vertices 41..49, an anticlockwise fan from 41, at the end of the list.
    for (uint32_t i = 2; i <= 8; ++i)
        EXPECT_THAT(Triangle(*mesh, 23 + i - 2), testing::ElementsAre(41, 41 + i - 1, 41 + i));

    const std::vector<SectionPoint> sec = Octagon();
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(mesh->normals()[k], Vec3(-1, 0, 0)) << "start cap normal " << k;
        EXPECT_EQ(mesh->normals()[41 + k], Vec3(1, 0, 0)) << "end cap normal " << k;
        const Vec2 s = sec[k].localPosition;
        // The up axis here is (0, -1, 0), so section point (x, y) lands at (1, -y, -x): (-0.06,
        // 0.06) goes to (1, -0.06, 0.06).
        ExpectNear(mesh->vertices()[41 + k], Vec3(1, -s.y, -s.x), "end cap vertex");
    }
    // Side normals are the section's own (s, t, s, t), not turned into the path frame.
    for (size_t j = 0; j < 8; ++j) {
        const Vec3 ns = engine::Widen(sec[j].localNormal), nt = engine::Widen(sec[j + 1].localNormal);
        // Skips the nine start cap vertices, then four per edge.
        const size_t q = 9 + 4 * j;
        EXPECT_EQ(mesh->normals()[q], ns);
        EXPECT_EQ(mesh->normals()[q + 1], nt);
        EXPECT_EQ(mesh->normals()[q + 2], ns);
        EXPECT_EQ(mesh->normals()[q + 3], nt);
    }
}

// u runs round the section's outline by length, v along the path by length over the texture's
// repeat (whole repeats left off where a segment starts): every quad's corners and both caps.
TEST(MeshGeneratorLine2DTest, TextureCoordinatesWrapTheOutlineAndRunAlongThePath) {
    const std::vector<SectionPoint> sec = Octagon();
    // The repeated point adds a segment of zero length, whose v must start and end at the same
    // value.
    const std::vector<Vec3> path{{0, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {1, 0.5f, 0}};  // a repeated last point
    const auto mesh = MeshGeneratorLine2D().Generate(sec, path);
    const auto& uv = mesh->uv();
    ASSERT_EQ(uv.size(), mesh->vertexCount());

    std::vector<float> u{0.0f};
    for (size_t k = 1; k < sec.size(); ++k)
        u.push_back(u.back() + glm::length(sec[k].localPosition - sec[k - 1].localPosition));
    // Dividing in place works only because the total is the last element and is divided last,
    // becoming exactly 1. The octagon's outline is about 0.536 long, so its first edge of 0.12
    // ends at u = 0.224.
    for (float& x : u) x /= u.back();
    // v at each segment's start and end: the path's length so far over the repeat, less whole
    // repeats at the start (the second segment starts where the first ends, one repeat on).
    const float L = MeshGeneratorLine2D::kTextureLength;
    // Were the first segment shorter than one repeat, the floor below would be 0 and the dropping
    // of whole repeats would go untested.
    ASSERT_GT(1.0f / L, 1.0f) << "the first segment runs past one repeat";
    const float second = 1.0f / L - std::floor(1.0f / L);
    // One start and end pair per segment. The end is not wrapped, so it may pass 1 and the texture
    // runs on smoothly within the quad. If L were 0.8, the pairs would be 0 to 1.25, 0.25 to 0.875
    // and 0.875 to 0.875.
    const std::vector<std::pair<float, float>> v{{0.0f, 1.0f / L},
                                                 {second, second + 0.5f / L},
                                                 {second + 0.5f / L - std::floor(second + 0.5f / L),
                                                  second + 0.5f / L - std::floor(second + 0.5f / L)}};

    const size_t m = sec.size();
    for (size_t k = 0; k < m; ++k) {
        EXPECT_NEAR(uv[k].x, u[k], 1e-6f) << "start cap " << k;
        EXPECT_EQ(uv[k].y, 0.0f);
        const Vec2 end = uv[uv.size() - m + k];
        EXPECT_NEAR(end.x, u[k], 1e-6f) << "end cap " << k;
        EXPECT_NEAR(end.y, v.back().second, 1e-5f);
    }
    // Points 0 and 8 share a position but need separate u values, 0 and 1; sharing one would
    // squeeze the whole texture backwards into the last edge.
    EXPECT_EQ(uv[0].x, 0.0f);
    EXPECT_EQ(uv[m - 1].x, 1.0f) << "the closing point meets the first at the texture's edge";
    for (size_t i = 1; i < path.size(); ++i)
        for (size_t j = 0; j + 1 < m; ++j) {
            // The index of the quad's A: past the start cap, then m - 1 quads for each earlier
            // segment. Segment 2, edge 0 gives 9 + 4 * 8 = 41.
            const size_t q = m + 4 * ((i - 1) * (m - 1) + j);
            SCOPED_TRACE(testing::Message() << "segment " << i << " edge " << j);
            EXPECT_NEAR(uv[q].x, u[j], 1e-6f);
            EXPECT_NEAR(uv[q + 1].x, u[j + 1], 1e-6f);
            EXPECT_NEAR(uv[q + 2].x, u[j], 1e-6f);
            EXPECT_NEAR(uv[q + 3].x, u[j + 1], 1e-6f);
            for (size_t c : {q, q + 1}) EXPECT_NEAR(uv[c].y, v[i - 1].first, 1e-5f);
            for (size_t c : {q + 2, q + 3}) EXPECT_NEAR(uv[c].y, v[i - 1].second, 1e-5f);
        }
    EXPECT_TRUE(MeshGeneratorLine2D().Generate(sec, std::vector<Vec3>{{0, 0, 0}})->uv().empty());
}

TEST(MeshGeneratorLine2DTest, UpAxisFollowsTheStrokeDirection) {
    struct Case {
        Vec3 end;
        Vec3 expected;  // where section point (-0.06, 0.06) lands at the start
    };
    // The three strokes have up axes (0, -1, 0), (0, 1, 0) and (1, 0, 0), so the section's y of
    // 0.06 turns with the stroke while its x always gives z = 0.06.
    for (const Case& c : {Case{{1, 0, 0}, {0, -0.06f, 0.06f}}, Case{{-1, 0, 0}, {0, 0.06f, 0.06f}},
                          Case{{0, 1, 0}, {0.06f, 0, 0.06f}}}) {
        MeshGeneratorLine2D generator;
        const std::vector<Vec3> path{{0, 0, 0}, c.end};
        const auto mesh = generator.Generate(Octagon(), path);
        ExpectNear(mesh->vertices()[0], c.expected, "start cap");
        // The first quad must start exactly where the cap does, as neither is averaged at the
        // path's end.
        ExpectNear(mesh->vertices()[9], c.expected, "first quad A");
    }
}

TEST(MeshGeneratorLine2DTest, CornerRingUsesTheAveragedUpAxis) {
    // Two points make one edge and no cap triangles, so the indices checked below start at vertex
    // 2, after the start cap's two vertices.
    const std::vector<SectionPoint> sec{{{0, 1}, {0, 1}}, {{0, -1}, {0, -1}}};
    const std::vector<Vec3> path{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    MeshGeneratorLine2D generator;
    const auto mesh = generator.Generate(sec, path);
    // At the corner the axes (0, -1, 0) and (1, 0, 0) average to (0.5, -0.5, 0), which puts
    // section point (0, 1) at (1.5, -0.5, 0).
    const std::vector<Vec3> expected{{0, -1, 0},       {0, 1, 0},       {0, -1, 0},       {0, 1, 0},
                                     {1.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {1.5f, -0.5f, 0}, {0.5f, 0.5f, 0},
                                     {2, 1, 0},        {0, 1, 0},       {2, 1, 0},        {0, 1, 0}};
    ASSERT_EQ(mesh->vertexCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ExpectNear(mesh->vertices()[i], expected[i], "vertex " + std::to_string(i));
    EXPECT_THAT(mesh->GetTriangles(), testing::ElementsAre(3, 4, 2, 3, 5, 4, 7, 8, 6, 7, 9, 8));
    // The averaged axis is not scaled back to unit length, so a right-angled turn pulls the ring
    // in from 1 to about 0.707.
    EXPECT_NEAR(glm::length(mesh->vertices()[4] - path[1]), std::sqrt(0.5f), 1e-6f);
}

TEST(MeshGeneratorLine2DTest, MatchesAStepByStepSweepOnRandomPaths) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    for (int round = 0; round < 20; ++round) {
        // Paths have 2 to 13 points, the least Sweep accepts being 2. Sections have 0 to 6, which
        // takes in the empty, one-point and two-point cases where caps or bands vanish.
        const size_t n = 2 + rng() % 12, m = rng() % 7;
        std::vector<Vec3> path;
        for (size_t i = 0; i < n; ++i) path.push_back({coord(rng), coord(rng), 0});
        if (n > 3) path[2] = path[1];  // a repeated point: zero direction and zero up axis
        std::vector<SectionPoint> sec;
        for (size_t k = 0; k < m; ++k) sec.push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}});

        MeshGeneratorLine2D generator;
        const auto mesh = generator.Generate(sec, path);
        const Reference ref = Sweep(sec, path);
        ASSERT_EQ(mesh->vertexCount(), ref.vertices.size()) << "round " << round;
        ASSERT_EQ(mesh->vertexCount(), MeshGeneratorLine2D::VertexCount(m, n));
        ASSERT_EQ(mesh->GetTriangles().size(), 3 * MeshGeneratorLine2D::TriangleCount(m, n));
        EXPECT_EQ(mesh->GetTriangles(), ref.triangles) << "round " << round;
        EXPECT_EQ(mesh->normals(), ref.normals) << "round " << round;
        // Measured while sweeping, the bounds are those of the vertices.
        Mesh copy;
        copy.SetVertices(mesh->vertices());
        // Compared exactly, with no tolerance: both bounds must come from the same stored floats.
        EXPECT_EQ(mesh->bounds(), copy.bounds()) << "round " << round;
        for (size_t i = 0; i < ref.vertices.size(); ++i) {
            // Positions get a tolerance, since the same sum done in another order may round
            // differently, whereas indices and normals above must match exactly.
            ExpectNear(mesh->vertices()[i], ref.vertices[i], "round " + std::to_string(round), 1e-5f);
            ASSERT_TRUE(std::isfinite(mesh->vertices()[i].x) && std::isfinite(mesh->vertices()[i].y));
        }
    }
}

TEST(MeshGeneratorLine2DTest, PathDoublingBackFlattensTheTurningRing) {
    const std::vector<Vec3> path{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    MeshGeneratorLine2D generator;
    const auto mesh = generator.Generate(Octagon(), path);
    // Segment 1's C and D vertices sit on the turning ring; only the depth offset remains.
    const std::vector<SectionPoint> sec = Octagon();
    for (size_t j = 0; j < 8; ++j) {
        const size_t q = 9 + 4 * j;
        // The up axes (0, -1, 0) and (0, 1, 0) average to zero here, so a section point's y drops
        // out and only its x is left, as z.
        ExpectNear(mesh->vertices()[q + 2], Vec3(1, 0, -sec[j].localPosition.x), "C");
        ExpectNear(mesh->vertices()[q + 3], Vec3(1, 0, -sec[j + 1].localPosition.x), "D");
    }
}

TEST(MeshGeneratorLine2DTest, DegenerateInputsGiveEmptyOrCapOnlyMeshes) {
    MeshGeneratorLine2D generator;
    for (size_t n : {0u, 1u}) {
        const std::vector<Vec3> path(n, Vec3(1, 2, 0));
        const auto mesh = generator.Generate(Octagon(), path);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->vertexCount(), 0u) << n << " path points";
        EXPECT_TRUE(mesh->GetTriangles().empty());
    }
    // One section point: no band, one vertex and normal per cap.
    const std::vector<Vec3> path{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Three path points would give two segments, but a single section point has no edge to sweep,
    // so just the two caps' vertices are left.
    const auto mesh = generator.Generate(std::vector<SectionPoint>{{{0.5f, 0.5f}, {0, 1}}}, path);
    EXPECT_EQ(mesh->vertexCount(), 2u);
    EXPECT_EQ(mesh->normals().size(), 2u);
    EXPECT_TRUE(mesh->GetTriangles().empty());
}

TEST(MeshGeneratorLine2DTest, EveryCallMakesANewMesh) {
    MeshGeneratorLine2D generator;
    const std::vector<Vec3> path{{0, 0, 0}, {1, 0, 0}};
    const auto first = generator.Generate(Octagon(), path);
    const auto second = generator.Generate(Octagon(), path);
    // Both results are still held here, so the addresses can differ only if there are two meshes;
    // a released first mesh could have had its address reused.
    EXPECT_NE(first, second);
    EXPECT_EQ(generator.generatedMesh(), second);
    // The second call must leave the first mesh's contents alone.
    EXPECT_EQ(first->vertexCount(), 50u);
}

TEST(MeshGeneratorLine2DTest, IndexFormatWidensOnlyPastSixteenBits) {
    struct Case {
        size_t points;
        size_t vertices;
        IndexFormat format;
    };
    // Each further path point adds 32 vertices. At 2048 points the highest index is 65521, which
    // fits in 16 bits; one point more makes it 65553, which does not.
    for (const Case& c : {Case{2048, 65522, IndexFormat::UInt16}, Case{2049, 65554, IndexFormat::UInt32},
                          Case{3000, 95986, IndexFormat::UInt32}}) {
        std::vector<Vec3> path(c.points);
        for (size_t i = 0; i < c.points; ++i) path[i] = Vec3(0.01f * i, std::sin(0.05f * i), 0);
        MeshGeneratorLine2D generator;
        const auto mesh = generator.Generate(Octagon(), path);
        ASSERT_EQ(mesh->vertexCount(), c.vertices);
        EXPECT_EQ(mesh->indexFormat(), c.format) << c.points << " points";
        const auto& tri = mesh->GetTriangles();
        // Two caps of 7 triangles and 16 for each segment.
        ASSERT_EQ(tri.size(), 3 * (14 + 16 * (c.points - 1)));
        // No index wraps: the last fan ends on the last vertex, and none runs past it.
        EXPECT_EQ(tri.back(), c.vertices - 1);
        EXPECT_LT(*std::max_element(tri.begin(), tri.end()), c.vertices);
    }
}

TEST(MeshGeneratorLine2DTest, SweepingIntoAMeshRewritesItAsANewMeshWouldBe) {
    // A long wide-index sweep first, then shorter paths into the same mesh: nothing of the
    // earlier shape may remain, and the index format narrows again.
    std::vector<Vec3> longPath(2100);
    for (size_t i = 0; i < longPath.size(); ++i) longPath[i] = Vec3(0.01f * i, std::cos(0.05f * i), 0);
    const std::vector<std::vector<Vec3>> paths{
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-0.5f, 2, 0}},
        {{0, 0, 0}, {0, -1, 0}},
        {{0, 0, 0}},  // too short: empty
    };
    MeshGeneratorLine2D generator;
    // The long sweep must come first: its 18 + 32 * 2099 = 67186 vertices force wide indices and
    // leave room enough for each later path, which the storage check below depends on.
    const auto target = generator.Generate(Octagon(), longPath);
    ASSERT_EQ(target->indexFormat(), IndexFormat::UInt32);
    const Vec3* storage = target->vertices().data();
    for (const auto& path : paths) {
        // Read afresh before each rewrite, so that every sweep has to raise the version, the one
        // that empties the mesh included.
        const uint64_t version = target->version();
        const auto mesh = generator.Generate(Octagon(), path, target);
        EXPECT_EQ(mesh, target);
        EXPECT_EQ(generator.generatedMesh(), target);
        EXPECT_GT(target->version(), version);

        // A mesh built from nothing is the yardstick, compared exactly: any leftover vertex,
        // index, coordinate or bound from the longer sweep would show up as a difference.
        const auto fresh = MeshGeneratorLine2D().Generate(Octagon(), path);
        EXPECT_EQ(target->vertices(), fresh->vertices()) << path.size() << " points";
        EXPECT_EQ(target->normals(), fresh->normals());
        EXPECT_EQ(target->GetTriangles(), fresh->GetTriangles());
        EXPECT_EQ(target->uv(), fresh->uv());
        EXPECT_EQ(target->indexFormat(), IndexFormat::UInt16);
        EXPECT_EQ(target->bounds(), fresh->bounds());
        EXPECT_EQ(target->vertices().data(), storage);  // no new allocation
    }
}
