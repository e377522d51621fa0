#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "engine/render/Mesh.h"

using namespace engine;

namespace {

// A mesh of `n` vertices along x, with UVs, two sub-meshes and 32-bit indices when n needs them.
void Fill(Mesh& m, size_t n) {
    std::vector<Vec3> v(n), nr(n, Vec3(0, 0, 1));
    for (size_t i = 0; i < n; ++i) v[i] = Vec3(static_cast<float>(i), 1.0f, 0.0f);
    m.SetVertices(v);
    m.SetNormals(nr);
    m.SetUVs(std::vector<Vec2>(n, Vec2(0.5f)));
    m.SetSubMeshCount(2);
    m.SetTriangles(std::vector<uint32_t>{0, 1, 2}, 0);
    m.SetTriangles(std::vector<uint32_t>{2, 1, 0}, 1);
}

}  // namespace

TEST(MeshRebuild, GivesWhatANewMeshWouldInTheSameStorage) {
    Mesh m;
    m.SetName("Drill");
    Fill(m, 70000);
    ASSERT_EQ(m.indexFormat(), IndexFormat::UInt32);
    const uint64_t uid = m.uid(), version = m.version();
    const Vec3* vertexStorage = m.vertices().data();
    const Vec3* normalStorage = m.normals().data();
    const uint32_t* indexStorage = m.GetTriangles(0).data();

    m.Rebuild([](std::vector<Vec3>& v, std::vector<Vec3>& n, std::vector<uint32_t>& t) {
        // Handed over empty, whatever the mesh held.
        EXPECT_TRUE(v.empty() && n.empty() && t.empty());
        v = {Vec3(-1, 0, 2), Vec3(3, 4, 2), Vec3(0, -2, 5)};
        n.assign(3, Vec3(1, 0, 0));
        t.insert(t.end(), {0, 2, 1});
    });

    EXPECT_EQ(m.uid(), uid);
    EXPECT_GT(m.version(), version);  // a device uploads it again
    EXPECT_EQ(m.name(), "Drill");
    EXPECT_EQ(m.vertexCount(), 3u);
    EXPECT_EQ(m.normals(), std::vector<Vec3>(3, Vec3(1, 0, 0)));
    EXPECT_TRUE(m.uv().empty());
    EXPECT_EQ(m.subMeshCount(), 1);
    EXPECT_EQ(m.GetTriangles(0), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt16);
    EXPECT_EQ(m.bounds().min(), Vec3(-1, -2, 2));
    EXPECT_EQ(m.bounds().max(), Vec3(3, 4, 5));

    // Filling up to the earlier size again allocates nothing: the arrays are the same ones.
    m.Rebuild([](std::vector<Vec3>& v, std::vector<Vec3>& n, std::vector<uint32_t>& t) {
        v.assign(70000, Vec3(2.0f));
        n.assign(70000, Vec3(0, 1, 0));
        t.assign(3, 69999);
    });
    EXPECT_EQ(m.vertices().data(), vertexStorage);
    EXPECT_EQ(m.normals().data(), normalStorage);
    EXPECT_EQ(m.GetTriangles(0).data(), indexStorage);
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt32);
    EXPECT_EQ(m.bounds().size(), Vec3(0.0f));

    // Nothing appended leaves an empty mesh.
    m.Rebuild([](auto&, auto&, auto&) {});
    EXPECT_EQ(m.vertexCount(), 0u);
    EXPECT_TRUE(m.GetTriangles(0).empty());
    EXPECT_EQ(m.bounds().size(), Vec3(0.0f));
}

namespace {

bool SameBits(const Bounds& a, const Bounds& b) {
    return std::memcmp(&a, &b, sizeof(Bounds)) == 0;
}

// The bounds walked float by float: twelve running minima and maxima, lane k taking the floats
// at k modulo 12, the lanes then folded in order.
Bounds WalkedBounds(const std::vector<Vec3>& points) {
    float mn[12], mx[12];
    std::fill(mn, mn + 12, std::numeric_limits<float>::max());
    std::fill(mx, mx + 12, -std::numeric_limits<float>::max());
    const float* f = &points.front().x;
    for (size_t i = 0; i < 3 * points.size(); ++i) {
        mn[i % 12] = f[i] < mn[i % 12] ? f[i] : mn[i % 12];
        mx[i % 12] = mx[i % 12] < f[i] ? f[i] : mx[i % 12];
    }
    Vec3 lo(mn[0], mn[1], mn[2]), hi(mx[0], mx[1], mx[2]);
    for (int k = 3; k < 12; ++k) {
        lo[k % 3] = std::min(lo[k % 3], mn[k]);
        hi[k % 3] = std::max(hi[k % 3], mx[k]);
    }
    return Bounds::FromMinMax(lo, hi);
}

}  // namespace

TEST(BoundsBuilder, RunsOfAnySplitGiveTheWalkedBoundsToTheBit) {
    // 61 points: 183 floats, so the runs below leave the twelve-float lanes at every phase and
    // the four-wide walk with halves, a block left over and a tail. The greatest x and least y
    // go to each place in turn; a NaN is to be passed over; z is flat, on zeros of random sign.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    const std::vector<std::vector<size_t>> splits{{61},        {1, 60},    {3, 29, 29},  {5, 7, 11, 13, 25},
                                                  {30, 1, 30}, {0, 61, 0}, {4, 4, 4, 49}};
    for (size_t extreme = 0; extreme < 61; ++extreme) {
        std::vector<Vec3> points(61);
        for (Vec3& p : points) p = Vec3(coord(rng), coord(rng), rng() % 2 ? 0.0f : -0.0f);
        points[extreme].x = 5.0f;
        points[extreme].y = -5.0f;
        points[(extreme + 17) % 61].x = std::numeric_limits<float>::quiet_NaN();
        Mesh whole;
        whole.SetVertices(points);
        const Bounds expected = WalkedBounds(points);
        ASSERT_EQ(expected.max().x, 5.0f);
        ASSERT_EQ(expected.min().y, -5.0f);
        EXPECT_TRUE(SameBits(whole.bounds(), expected)) << "extreme at " << extreme;
        for (const auto& runs : splits) {
            BoundsBuilder builder;
            size_t at = 0;
            for (size_t run : runs) {
                builder.Add(std::span<const Vec3>(points).subspan(at, run));
                at += run;
            }
            ASSERT_EQ(at, points.size());
            EXPECT_TRUE(SameBits(builder.Result(), expected))
                << "extreme at " << extreme << ", runs from " << runs[0];
        }
    }
    EXPECT_TRUE(SameBits(BoundsBuilder().Result(), Bounds{}));
}

TEST(MeshRebuild, MeasuredRebuildTakesTheBoundsTheFillMeasured) {
    Mesh m;
    Fill(m, 10);
    const uint64_t version = m.version();
    m.RebuildMeasured(
        [](std::vector<Vec3>& v, std::vector<Vec3>& n, std::vector<uint32_t>& t, BoundsBuilder& b) {
            EXPECT_TRUE(v.empty() && n.empty() && t.empty());
            v = {Vec3(-1, 0, 2), Vec3(3, 4, 2), Vec3(0, -2, 5)};
            n.assign(3, Vec3(1, 0, 0));
            t.insert(t.end(), {0, 2, 1});
            b.Add(std::span<const Vec3>(v).first(2));
            b.Add(std::span<const Vec3>(v).last(1));
        });
    EXPECT_GT(m.version(), version);
    EXPECT_EQ(m.vertexCount(), 3u);
    EXPECT_TRUE(m.uv().empty());
    EXPECT_EQ(m.bounds().min(), Vec3(-1, -2, 2));
    EXPECT_EQ(m.bounds().max(), Vec3(3, 4, 5));
}

// A sized rebuild gives what a new mesh of those arrays would, keeps the storage it has room in,
// and its bounds are what the fill measured.
TEST(MeshRebuild, SizedRebuildWritesInPlaceAndGivesANewMesh) {
    Mesh m;
    Fill(m, 70000);
    const uint64_t uid = m.uid(), version = m.version();
    const Vec3* vertexStorage = m.vertices().data();
    m.RebuildSized(3, 3, [](std::span<Vec3> v, std::span<Vec3> n, std::span<uint32_t> t, BoundsBuilder& b) {
        ASSERT_EQ(v.size(), 3u);
        ASSERT_EQ(n.size(), 3u);
        ASSERT_EQ(t.size(), 3u);
        const Vec3 pts[3] = {Vec3(-1, 0, 2), Vec3(3, 4, 2), Vec3(0, -2, 5)};
        std::copy(pts, pts + 3, v.begin());
        std::fill(n.begin(), n.end(), Vec3(1, 0, 0));
        t[0] = 0, t[1] = 2, t[2] = 1;
        b.Add(v);
    });
    EXPECT_EQ(m.uid(), uid);
    EXPECT_GT(m.version(), version);
    EXPECT_EQ(m.vertices().data(), vertexStorage);  // shrinking keeps the storage
    EXPECT_EQ(m.vertexCount(), 3u);
    EXPECT_EQ(m.normals(), std::vector<Vec3>(3, Vec3(1, 0, 0)));
    EXPECT_TRUE(m.uv().empty());
    EXPECT_EQ(m.subMeshCount(), 1);
    EXPECT_EQ(m.GetTriangles(0), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt16);
    EXPECT_EQ(m.bounds().min(), Vec3(-1, -2, 2));
    EXPECT_EQ(m.bounds().max(), Vec3(3, 4, 5));
    // Growing past 65,535 vertices switches to 32-bit indices.
    m.RebuildSized(70000, 3,
                   [](std::span<Vec3> v, std::span<Vec3> n, std::span<uint32_t> t, BoundsBuilder& b) {
                       for (size_t i = 0; i < v.size(); ++i) v[i] = Vec3(static_cast<float>(i), 0, 0);
                       std::fill(n.begin(), n.end(), Vec3(0, 1, 0));
                       t[0] = 0, t[1] = 1, t[2] = 69999;
                       b.Add(v);
                   });
    EXPECT_EQ(m.indexFormat(), IndexFormat::UInt32);
    EXPECT_EQ(m.bounds().max(), Vec3(69999, 0, 0));
}
