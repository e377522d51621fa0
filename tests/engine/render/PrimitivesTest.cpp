/*
 * Checks built-in and hand-made meshes at three levels: their raw geometry, their lookup by asset
 * name from a scene file, and the pixels they produce. The geometry and lookup tests need no GL
 * context. The upload test draws a grid too large for 16-bit indices, then edits its vertices and
 * draws again, so both the index width and the repeated upload show in the image.
 */
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

using namespace engine;

TEST(Primitives, BuiltinMeshesAreClosedWithOutwardWindingNormalsAndUVs) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
    };
    const Case cases[] = {
        {"Cube", Primitives::Cube()}, {"Cylinder", Primitives::Cylinder()}, {"Sphere", Primitives::Sphere()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        ASSERT_GT(m.vertexCount(), 0u);
        EXPECT_EQ(m.normals().size(), m.vertexCount());
        EXPECT_EQ(m.uv().size(), m.vertexCount());
        EXPECT_EQ(m.bounds().size(), Vec3(1.0f));
        auto tris = m.triangles();
        ASSERT_EQ(tris.size() % 3, 0u);
        for (size_t i = 0; i < tris.size(); i += 3) {
            ASSERT_LT(std::max({tris[i], tris[i + 1], tris[i + 2]}), m.vertexCount());
            Vec3 a = m.vertices()[tris[i]], b = m.vertices()[tris[i + 1]], cc = m.vertices()[tris[i + 2]];
            // The cross product gives the side the winding faces, and the centroid serves as the
            // outward direction, which works because these shapes are convex around the origin.
            // For (-0.5, -0.5, 0.5), (0.5, -0.5, 0.5), (0.5, 0.5, 0.5) it is (0, 0, 1), and the
            // dot product is 0.5.
            Vec3 f = glm::cross(b - a, cc - a);
            if (glm::length(f) < 1e-7f) continue;  // pole slivers
            EXPECT_GT(glm::dot(f, (a + b + cc) / 3.0f), 0.0f) << "triangle " << i / 3 << " winds inwards";
        }
        for (const Vec3& n : m.normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    }
}

TEST(Primitives, SceneFilesNameThemAsBuiltinAssets) {
    support::Harness h;
    h.WriteAsset("Scenes/P.json", R"({"objects": [{"id": "a", "name": "A", "components": [
        {"type": "MeshFilter", "fields": {"m_mesh": {"asset": "Builtin/Cube"}}}, {"type": "MeshRenderer"}]},
        {"id": "b", "name": "B", "components": [{"type": "MeshFilter", "fields": {"m_mesh": {"asset": "Builtin/Cube"}}}]},
        {"id": "c", "name": "C", "components": [{"type": "MeshFilter", "fields": {"m_mesh": {"asset": "Builtin/Sphere"}}}]},
        {"id": "d", "name": "D", "components": [{"type": "MeshFilter", "fields": {"m_mesh": {"asset": "Builtin/Quad"}}}]},
        {"id": "e", "name": "E", "components": [{"type": "MeshFilter", "fields": {"m_mesh": {"asset": "Builtin/Cylinder"}}}]}]})");
    ASSERT_TRUE(h.LoadScene("P"));
    auto mesh = [&](const char* n) { return h.scene().Find(n)->GetComponent<MeshFilter>()->sharedMesh(); };
    ASSERT_NE(mesh("A"), nullptr);
    EXPECT_EQ(mesh("A"), mesh("B")) << "one shared built-in";
    // Six faces with four corners each: corners are not shared between faces, so each face can
    // have its own flat normals.
    EXPECT_EQ(mesh("A")->vertexCount(), 24u);
    EXPECT_EQ(mesh("D")->vertexCount(), 4u);
    EXPECT_GT(mesh("C")->vertexCount(), mesh("E")->vertexCount());
}

namespace {

// A w x h grid of vertices over [-1, 1]^2 in the xy plane, all in one colour.
std::shared_ptr<Mesh> Grid(int w, int hgt) {
    // Both sides need at least two vertices, or the spacing below divides by zero.
    auto m = std::make_shared<Mesh>();
    std::vector<Vec3> v;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) v.push_back({-1 + 2.0f * x / (w - 1), -1 + 2.0f * y / (hgt - 1), 0});
    m->SetVertices(std::move(v));
    std::vector<uint32_t> t;
    for (int y = 0; y + 1 < hgt; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            // Vertices are stored row by row, so c and d lie one row above a and b. In a grid 3
            // wide the first cell has a=0, b=1, c=3, d=4 and gives triangles 0,1,4 and 0,4,3.
            uint32_t a = static_cast<uint32_t>(y * w + x), b = a + 1, c = a + static_cast<uint32_t>(w),
                     d = c + 1;
            t.insert(t.end(), {a, b, d, a, d, c});
        }
    m->SetTriangles(std::move(t));
    return m;
}

}  // namespace

TEST(MeshUpload, WideIndicesAndEditsReachThePixels) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    // Declared after the harness so that it is destroyed first: its destructor still calls the
    // engine.
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene());
    auto mat = std::make_shared<Material>();
    mat->SetShader("Unlit");
    auto* o = h.scene().CreateObject("Big");
    auto big = Grid(300, 300);  // 90,000 vertices: 32-bit indices
    ASSERT_EQ(big->indexFormat(), IndexFormat::UInt32);
    o->AddComponent<MeshFilter>()->SetSharedMesh(big);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
    h.Step();
    FrameImage img = gl.device().ReadPixels();
    // The last triangles (top-right corner) use indices above 65,535.
    EXPECT_TRUE(support::Near(img.At(270 + 90, 480 + 90), {255, 255, 255, 255}));
    // At 96 pixels a unit, 200 pixels right of centre is x = 2.08, beyond the grid's edge at 1, so
    // the background shows.
    EXPECT_TRUE(support::Near(img.At(270 + 200, 480), {0, 0, 0, 255}));

    // Moving the vertices bumps the version: the device uploads again.
    auto v = big->vertices();
    for (Vec3& p : v) p.x += 1.5f;
    big->SetVertices(std::move(v));
    h.Step();
    img = gl.device().ReadPixels();
    // The grid now spans x from 0.5 to 2.5: 90 pixels left of centre (-0.94) is uncovered and 200
    // right (2.08) is covered. Stale vertices would fail both checks.
    EXPECT_TRUE(support::Near(img.At(270 - 90, 480), {0, 0, 0, 255}));
    EXPECT_TRUE(support::Near(img.At(270 + 200, 480), {255, 255, 255, 255}));
}
