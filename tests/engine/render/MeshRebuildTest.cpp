#include <gtest/gtest.h>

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
