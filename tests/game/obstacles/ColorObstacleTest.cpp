#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameTypes.h"
#include "game/obstacles/ColorObstacle.h"
#include "game/obstacles/SliceMeshes.h"
#include "support/Harness.h"

using engine::Vec2;
using engine::Vec3;
using PartMesh = ColorObstacle::PartMesh;
using namespace slice_test;

namespace {

constexpr float kEps = 1e-5f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = kEps) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

size_t TriangleCount(const PartMesh& p) {
    size_t n = 0;
    for (const auto& list : p.Triangles()) n += list.size() / 3;
    return n;
}

// Triangles with two corners at one point: no area and nothing their neighbours lack.
size_t WithCoincidentCorners(const std::vector<Triangle>& tris) {
    size_t n = 0;
    for (const Triangle& t : tris) n += t.a == t.b || t.b == t.c || t.a == t.c;
    return n;
}

// A piece of one triangle per sub-mesh, for hand-checked cuts.
PartMesh OneTriangle(Vec3 p0, Vec3 p1, Vec3 p2, std::vector<Vec3> normals = {}, std::vector<Vec2> uv = {}) {
    PartMesh piece;
    if (normals.empty()) normals.assign(3, Vec3(0, 0, 1));
    if (uv.empty()) uv.assign(3, Vec2(0.0f));
    piece.SetArrays({p0, p1, p2}, std::move(normals), std::move(uv), {{0, 1, 2}});
    return piece;
}

class ColorObstacleTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterGameTypes(); }

    // An obstacle named "Rock" under a parent, with `mesh` and two materials.
    ColorObstacle* MakeObstacle(std::shared_ptr<engine::Mesh> mesh) {
        parent = h.scene().CreateObject("Parent");
        parent->transform().SetPosition({10, 0, 0});
        obstacle = h.scene().CreateObject("Rock", &parent->transform());
        obstacle->transform().SetLocalPosition({1, 2, 3});
        obstacle->transform().SetLocalRotation(engine::QuatFromEulerDegrees({0, 0, 30}));
        obstacle->transform().SetLocalScale({2, 3, 4});
        obstacle->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
        auto* renderer = obstacle->AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterials({m0, m1});
        return obstacle->AddComponent<ColorObstacle>();
    }

    // Every object made from the obstacle (same name, other than the obstacle itself).
    std::vector<engine::SceneObject*> Pieces() {
        std::vector<engine::SceneObject*> out;
        for (auto& o : h.scene().objects())
            if (o.get() != obstacle && !o->destroyed() && o->name() == "Rock") out.push_back(o.get());
        return out;
    }

    support::Harness h;
    engine::SceneObject* parent = nullptr;
    engine::SceneObject* obstacle = nullptr;
    std::shared_ptr<engine::Material> m0 = std::make_shared<engine::Material>();
    std::shared_ptr<engine::Material> m1 = std::make_shared<engine::Material>();
};

// ---- plane ----

TEST(PlaneTest, SidesAndConstruction) {
    Plane p(Vec3(0, 2, 0), Vec3(0, 1, 0));  // y = 1, normal normalised
    ExpectNear(p.normal, {0, 1, 0});
    EXPECT_FLOAT_EQ(p.distance, -1.0f);
    EXPECT_TRUE(p.GetSide({0, 1.5f, 0}));
    EXPECT_FALSE(p.GetSide({0, 1, 0}));  // on the plane is the back side
    EXPECT_FALSE(p.GetSide({0, 0, 0}));

    Plane q(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));  // through three points: normal +z
    ExpectNear(q.normal, {0, 0, 1});
    EXPECT_TRUE(q.GetSide({0, 0, 1}));

    // Degenerate input gives the zero normal: nothing is on the front side.
    Plane flat(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0));
    EXPECT_EQ(flat.normal, Vec3(0.0f));
    EXPECT_FALSE(flat.GetSide({5, 5, 5}));
    Plane tiny(Vec3(1e-6f, 0, 0), Vec3(0, 0, 0));
    EXPECT_EQ(tiny.normal, Vec3(0.0f));
}

// ---- PartMesh ----

TEST(PartMeshTest, AddTriangleGivesOwnVerticesPadsSubMeshesAndGrowsBoxFromOrigin) {
    PartMesh p;
    p.AddTriangle(2, {1, 1, 1}, {2, 1, 1}, {2, 3, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0}, {1, 0},
                  {1, 1});
    p.AddTriangle(2, {1, 1, 1}, {2, 3, 1}, {1, 3, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0}, {1, 1},
                  {0, 1});
    p.FillArrays();
    ASSERT_EQ(p.Triangles().size(), 3u);
    EXPECT_TRUE(p.Triangles()[0].empty());
    EXPECT_TRUE(p.Triangles()[1].empty());
    EXPECT_EQ(p.Triangles()[2], (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(p.Vertices().size(), 6u);
    EXPECT_EQ(p.Normals().size(), 6u);
    EXPECT_EQ(p.UV().size(), 6u);
    EXPECT_EQ(p.Vertices()[4], Vec3(2, 3, 1));
    EXPECT_EQ(p.Normals()[1], Vec3(0, 1, 0));
    EXPECT_EQ(p.UV()[5], Vec2(0, 1));
    // The box starts as the point at the origin, so it holds the origin too.
    ExpectNear(p.Bounds().min(), {0, 0, 0});
    ExpectNear(p.Bounds().max(), {2, 3, 1});
}

// ---- GenerateMesh ----

// The cut of x = 0 crosses 8 triangles: their 8 segments close a square whose sides pass
// through the face centres. The cap fan from the first cut point gets one triangle per later
// segment but the one that ends back at the anchor (two corners at one point, left out): 6,
// as few as a polygon of 8 corners takes, none of them without area.
TEST_F(ColorObstacleTest, CubeCutAtXZeroGivesTwentyTrianglesPerHalfWithSixCaps) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    PartMesh cube = PieceOf(*MakeCube());
    Plane plane(Vec3(1, 0, 0), Vec3(0.0f));
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "front" : "back");
        PartMesh half = co->GenerateMesh(cube, plane, left);
        ASSERT_EQ(half.Triangles().size(), 1u);
        EXPECT_EQ(TriangleCount(half), 20u);
        EXPECT_EQ(half.Vertices().size(), 60u);
        EXPECT_EQ(half.Normals().size(), 60u);
        EXPECT_EQ(half.UV().size(), 60u);
        for (const Triangle& t : TrianglesOf(half)) EXPECT_GT(glm::length(t.cross()), 1e-3f);
        const float sign = left ? 1.0f : -1.0f;
        for (const Vec3& v : half.Vertices()) EXPECT_GE(sign * v.x, -kEps);

        // Cap triangles carry the cap normal on all corners, lie on x = 0 and face along it.
        const Vec3 capNormal = left ? Vec3(-1, 0, 0) : Vec3(1, 0, 0);
        const auto& idx = half.Triangles()[0];
        int caps = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            const Vec3 n[3] = {half.Normals()[idx[i]], half.Normals()[idx[i + 1]],
                               half.Normals()[idx[i + 2]]};
            if (n[0] != capNormal || n[1] != capNormal || n[2] != capNormal) continue;
            ++caps;
            Triangle t{half.Vertices()[idx[i]], half.Vertices()[idx[i + 1]], half.Vertices()[idx[i + 2]]};
            for (Vec3 c : {t.a, t.b, t.c}) EXPECT_NEAR(c.x, 0.0f, kEps);
            EXPECT_GT(glm::dot(t.cross(), capNormal), 0.0f);
        }
        EXPECT_EQ(caps, 6);
        EXPECT_TRUE(IsClosed(TrianglesOf(half), 0.0f));
        EXPECT_NEAR(Volume(TrianglesOf(half)), 0.5, 1e-5);
        ExpectNear(half.Bounds().min(), left ? Vec3(0, -0.5f, -0.5f) : Vec3(-0.5f, -0.5f, -0.5f));
        ExpectNear(half.Bounds().max(), left ? Vec3(0.5f, 0.5f, 0.5f) : Vec3(0, 0.5f, 0.5f));
    }
}

TEST_F(ColorObstacleTest, CutPointsInterpolateNormalsAndCoordinatesAndKeepWinding) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    // Corner 1 alone on the front of x = 0; its edges are cut at t = 0.75.
    PartMesh tri = OneTriangle({-1, 0, 0}, {3, 0, 0}, {-1, 2, 0}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                               {{0, 0}, {1, 0}, {0, 1}});
    Plane plane(Vec3(1, 0, 0), Vec3(0.0f));

    PartMesh front = co->GenerateMesh(tri, plane, true);
    ASSERT_EQ(front.Vertices().size(), 3u);  // one kept corner: one triangle, no cap for the first cut
    ExpectNear(front.Vertices()[0], {3, 0, 0});
    ExpectNear(front.Vertices()[1], {0, 1.5f, 0});  // on the edge 1-2
    ExpectNear(front.Vertices()[2], {0, 0, 0});     // on the edge 1-0
    ExpectNear(front.Normals()[1], glm::mix(Vec3(1, 0, 0), Vec3(0, 1, 0), 0.75f));
    ExpectNear(front.Normals()[2], glm::mix(Vec3(1, 0, 0), Vec3(0, 0, 1), 0.75f));
    EXPECT_NEAR(front.UV()[1].x, 0.25f, kEps);
    EXPECT_NEAR(front.UV()[1].y, 0.75f, kEps);
    EXPECT_NEAR(front.UV()[2].x, 0.25f, kEps);
    EXPECT_NEAR(front.UV()[2].y, 0.0f, kEps);

    PartMesh back = co->GenerateMesh(tri, plane, false);
    ASSERT_EQ(TriangleCount(back), 2u);
    double area = 0;
    for (const Triangle& t : TrianglesOf(back)) {
        EXPECT_GT(t.cross().z, 0.0f);  // same winding as the source (+z)
        area += glm::length(t.cross()) / 2;
    }
    EXPECT_NEAR(area, 4.0 - 0.5 * 3 * 1.5, 1e-5);  // the source's area minus the front's
}

TEST_F(ColorObstacleTest, CornerExactlyOnThePlane) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    const Vec3 p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0);
    PartMesh tri = OneTriangle(p0, p1, p2);
    Plane plane(Vec3(1, 0, 0), Vec3(0.0f));

    // Front: corner 0 is the dropped one; both cut points sit on it exactly, so the half gets
    // the whole triangle and not the second piece, which would have corner 0 twice.
    PartMesh front = co->GenerateMesh(tri, plane, true);
    ASSERT_EQ(front.Vertices().size(), 3u);
    const Vec3 expectedFront[3] = {p0, p1, p2};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(front.Vertices()[i], expectedFront[i]) << i;
    EXPECT_EQ(front.Normals(), (std::vector<Vec3>(3, Vec3(0, 0, 1))));

    // Back: corner 0 is the single kept one; its piece is the point itself, so nothing is kept.
    PartMesh back = co->GenerateMesh(tri, plane, false);
    EXPECT_TRUE(back.Vertices().empty());
    EXPECT_TRUE(back.Triangles().empty());
}

// The cap builder on its own: the first segment sets the anchor, later ones add a fan
// triangle facing along the cap normal, and a segment that ends at the anchor adds nothing.
TEST_F(ColorObstacleTest, AddEdgeFansFromTheFirstPointAndSkipsTrianglesWithoutArea) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    PartMesh part;
    const Vec3 normal(0, 0, 1);
    const Vec3 a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    co->AddEdge(0, part, normal, a, b, {0, 0}, {1, 0});  // anchor a
    co->AddEdge(0, part, normal, c, b, {1, 1}, {1, 0});  // given clockwise: turned round
    co->AddEdge(0, part, normal, c, d, {1, 1}, {0, 1});
    co->AddEdge(0, part, normal, d, a, {0, 1}, {0, 0});  // back at the anchor: no area
    part.FillArrays();
    ASSERT_EQ(part.Vertices().size(), 6u);
    for (const Triangle& t : TrianglesOf(part)) EXPECT_GT(glm::dot(t.cross(), normal), 0.0f);
    EXPECT_EQ(part.Vertices()[0], a);
    EXPECT_EQ(part.UV()[1], Vec2(1, 0));  // the first triangle is (a, b, c)
    for (const Vec3& n : part.Normals()) EXPECT_EQ(n, normal);
}

// Planes nearly parallel to an edge they cut: every vertex of both halves stays inside the
// source's bounds (a cut point is never placed beyond the end of its edge).
TEST_F(ColorObstacleTest, NearlyParallelCutsKeepEveryVertexWithinTheSource) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto check = [&](const PartMesh& tri, const Plane& plane, const char* what, double tilt) {
        Vec3 lo(1e30f), hi(-1e30f);
        for (const Vec3& v : tri.Vertices()) lo = glm::min(lo, v), hi = glm::max(hi, v);
        const float slack = 1e-6f * std::max(1.0f, glm::length(hi - lo));
        for (bool left : {true, false}) {
            PartMesh half = co->GenerateMesh(tri, plane, left);
            for (const Vec3& v : half.Vertices())
                for (int k = 0; k < 3; ++k)
                    ASSERT_TRUE(v[k] >= lo[k] - slack && v[k] <= hi[k] + slack)
                        << what << " tilt " << tilt << ": vertex " << v[k] << " outside " << lo[k] << ".."
                        << hi[k];
        }
    };
    for (double tilt : {1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9}) {
        for (int i = 0; i < 400; ++i) {
            const float size = i % 2 ? 1e-3f : 1.0f;  // small triangles too
            const Vec3 p0(unit(rng), unit(rng), unit(rng));
            const Vec3 p1 = p0 + size * Vec3(unit(rng), unit(rng), unit(rng));
            const Vec3 p2 = p0 + size * Vec3(unit(rng), unit(rng), unit(rng));
            PartMesh tri = OneTriangle(p0, p1, p2);
            // A plane containing the edge p0-p1, tilted by `tilt` about a random axis.
            const Vec3 edge = glm::normalize(p1 - p0);
            Vec3 n = glm::normalize(glm::cross(edge, Vec3(unit(rng), unit(rng), unit(rng))));
            n = glm::normalize(n + static_cast<float>(tilt) * Vec3(unit(rng), unit(rng), unit(rng)));
            check(tri, Plane(n, p0 + 0.5f * (p1 - p0)), "tilted", tilt);
            // A corner on the plane and the next one 1e-7 off it.
            const Vec3 m = glm::normalize(glm::cross(edge, p2 - p0));
            const Vec3 inPlane = glm::normalize(glm::cross(m, edge));
            Plane onCorner(inPlane, p0);
            onCorner.distance -= 1e-7f * glm::dot(inPlane, p1 - p0) / std::max(1e-12f, glm::length(p1 - p0));
            check(tri, Plane(glm::normalize(edge + 1e-7f * inPlane), p0), "corner on the plane", tilt);
            check(tri, onCorner, "next corner 1e-7 off", tilt);
        }
    }
}

TEST_F(ColorObstacleTest, PlaneMissingTheMeshGivesOneFullHalfAndOneEmptyHalf) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    PartMesh cube = PieceOf(*MakeCube());
    Plane plane(Vec3(1, 0, 0), Vec3(5, 0, 0));  // the whole cube is behind it
    PartMesh front = co->GenerateMesh(cube, plane, true);
    EXPECT_TRUE(front.Vertices().empty());
    EXPECT_TRUE(front.Triangles().empty());
    EXPECT_EQ(front.Bounds(), engine::Bounds{});

    PartMesh back = co->GenerateMesh(cube, plane, false);
    EXPECT_EQ(TriangleCount(back), 12u);
    EXPECT_EQ(back.Vertices().size(), 36u);
    for (const Vec3& n : back.Normals()) EXPECT_NEAR(glm::length(n), 1.0f, kEps);  // no cap
    EXPECT_NEAR(Volume(TrianglesOf(back)), 1.0, 1e-5);
}

TEST_F(ColorObstacleTest, SubMeshesAreCutAndCappedSeparately) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    // -x face in sub-mesh 0, +x face in sub-mesh 2, the crossed faces in sub-mesh 1.
    PartMesh cube = PieceOf(*MakeCube(Vec3(0.0f), {2, 0, 1, 1, 1, 1}));
    Plane plane(Vec3(1, 0, 0), Vec3(0.0f));

    PartMesh front = co->GenerateMesh(cube, plane, true);
    ASSERT_EQ(front.Triangles().size(), 3u);
    EXPECT_TRUE(front.Triangles()[0].empty());        // the -x face is wholly behind
    EXPECT_EQ(front.Triangles()[1].size(), 3u * 18);  // 4 crossed faces x 3 + 6 caps
    EXPECT_EQ(front.Triangles()[2].size(), 3u * 2);

    PartMesh back = co->GenerateMesh(cube, plane, false);
    ASSERT_EQ(back.Triangles().size(), 2u);  // nothing reached sub-mesh 2
    EXPECT_EQ(back.Triangles()[0].size(), 3u * 2);
    EXPECT_EQ(back.Triangles()[1].size(), 3u * 18);
}

// Closed exactly: the two triangles on either side of a cut edge get the same cut point to the
// bit, so every edge is met by an edge with the very same corners (no cracks). Planes through
// vertices of the mesh too, where corners lie on the plane.
TEST_F(ColorObstacleTest, HalvesOfClosedConvexMeshesAreClosedAndKeepTheVolume) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    struct Case {
        const char* name;
        std::shared_ptr<engine::Mesh> mesh;
    };
    const Case cases[] = {
        {"cube", MakeCube()}, {"shifted cube", MakeCube({0.3f, -0.2f, 0.1f})}, {"sphere", MakeIcosphere(2)}};
    const Plane planes[] = {
        Plane(Vec3(1, 0, 0), Vec3(0.0f)),
        Plane(Vec3(1, 1, 1), Vec3(0.1f, 0.05f, -0.1f)),
        Plane(Vec3(0.3f, -0.8f, 0.5f), Vec3(0.2f, 0.3f, 0.0f)),
        Plane(Vec3(0, 0, 1), Vec3(0, 0, 0.45f)),
        Plane(Vec3(1, 1, 0), Vec3(0.0f)),  // through two edges of the cube
        Plane(Vec3(0, 1, 0), Vec3(0.0f)),  // through vertices of the sphere
    };
    for (const Case& c : cases) {
        PartMesh whole = PieceOf(*c.mesh);
        const double volume = Volume(TrianglesOf(whole));
        for (size_t k = 0; k < std::size(planes); ++k) {
            SCOPED_TRACE(std::string(c.name) + " plane " + std::to_string(k));
            PartMesh front = co->GenerateMesh(whole, planes[k], true);
            PartMesh back = co->GenerateMesh(whole, planes[k], false);
            EXPECT_TRUE(IsClosed(TrianglesOf(front), 0.0f));
            EXPECT_TRUE(IsClosed(TrianglesOf(back), 0.0f));
            EXPECT_EQ(WithCoincidentCorners(TrianglesOf(front)), 0u);
            EXPECT_EQ(WithCoincidentCorners(TrianglesOf(back)), 0u);
            const double vf = Volume(TrianglesOf(front)), vb = Volume(TrianglesOf(back));
            EXPECT_GT(vf, 0.0);
            EXPECT_GT(vb, 0.0);
            EXPECT_NEAR(vf + vb, volume, 1e-4 * volume);
            // Measured from another apex: equal only when the caps wind outwards too.
            EXPECT_NEAR(Volume(TrianglesOf(front), {3, -2, 5}), vf, 1e-4 * volume);
            EXPECT_NEAR(Volume(TrianglesOf(back), {3, -2, 5}), vb, 1e-4 * volume);
        }
    }
}

TEST_F(ColorObstacleTest, BrokenMeshDataIsSkippedNotReadOutOfRange) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    PartMesh bad;
    // Index 9 is out of range, the trailing pair is no triangle, normals and UVs are short.
    bad.SetArrays({{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 1}}, {}, {{0, 1, 2, 0, 9, 1, 2, 0}});
    Plane plane(Vec3(1, 0, 0), Vec3(0.0f));
    PartMesh front = co->GenerateMesh(bad, plane, true);
    PartMesh back = co->GenerateMesh(bad, plane, false);
    EXPECT_EQ(TriangleCount(front), 2u);  // only the triangle (0, 1, 2) is cut
    EXPECT_EQ(TriangleCount(back), 1u);
    EXPECT_EQ(front.Normals().size(), front.Vertices().size());
    EXPECT_EQ(front.UV().size(), front.Vertices().size());
    ExpectNear(front.Normals()[1], {0, 0, 0});  // corner 1 had no normal
}

// ---- MakeSceneObject ----

TEST_F(ColorObstacleTest, MakeSceneObjectCopiesPoseMaterialsAndHandsTheSubMeshesOver) {
    ColorObstacle* co = MakeObstacle(MakeCube(Vec3(0.0f), {1, 1, 0, 0, 0, 0}));
    obstacle->GetComponent<engine::MeshFilter>()->sharedMesh()->SetName("Boulder");
    PartMesh cube = PieceOf(*obstacle->GetComponent<engine::MeshFilter>()->sharedMesh());
    PartMesh front = co->GenerateMesh(cube, Plane(Vec3(1, 0, 0), Vec3(0.0f)), true);
    const PartMesh cut = front;  // the arrays go to the mesh
    EXPECT_NE(front.MakeSceneObject(*obstacle), nullptr);

    engine::SceneObject* piece = front.SceneObject();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->name(), "Rock");
    EXPECT_EQ(piece->transform().parent(), nullptr);
    ExpectNear(piece->transform().position(), obstacle->transform().position());
    EXPECT_NEAR(std::abs(glm::dot(piece->transform().rotation(), obstacle->transform().rotation())), 1.0f,
                kEps);
    ExpectNear(piece->transform().localScale(), {2, 3, 4});
    EXPECT_EQ(piece->layer(), h.engine().layers().NameToLayer("Wall"));
    EXPECT_NE(piece->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(piece->GetComponent<engine::Collider>(), nullptr);

    auto* renderer = piece->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sharedMaterials(), (std::vector<std::shared_ptr<engine::Material>>{m0, m1}));

    auto* filter = piece->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    const auto& mesh = filter->sharedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name(), "Boulder");
    EXPECT_EQ(mesh->vertices(), cut.Vertices());
    EXPECT_EQ(mesh->normals(), cut.Normals());
    EXPECT_EQ(mesh->uv(), cut.UV());
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->GetTriangles(0), cut.Triangles()[0]);
    EXPECT_EQ(mesh->GetTriangles(1), cut.Triangles()[1]);
    EXPECT_TRUE(front.Vertices().empty());
    // Bounds becomes the mesh's own box (no longer stretched to the origin).
    ExpectNear(front.Bounds().center, {0.25f, 0, 0});
    ExpectNear(front.Bounds().extents, {0.25f, 0.5f, 0.5f});
}

// ---- DestroyMesh ----

TEST_F(ColorObstacleTest, NoCascadesMakesOneFullCopyPushedAlongItsCentre) {
    // The mesh is centred at (0, 1, 0), so the push is (0, 500, 0) at the obstacle.
    ColorObstacle* co = MakeObstacle(MakeCube({0, 1, 0}));
    co->SetCutCascades(0);
    engine::Ref<engine::SceneObject> self(obstacle);
    const Vec3 where = obstacle->transform().position();
    co->DestroyMesh();

    auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 1u);
    const auto& mesh = pieces[0]->GetComponent<engine::MeshFilter>()->sharedMesh();
    const auto& original = obstacle->GetComponent<engine::MeshFilter>()->sharedMesh();
    EXPECT_EQ(mesh->vertices(), original->vertices());
    EXPECT_EQ(mesh->GetTriangles(0), original->GetTriangles(0));
    auto* body = pieces[0]->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    ExpectNear(body->accumulatedForce(), {0, 500, 0}, 1e-3f);
    // Applied at the obstacle's world position, which is where the piece stands: no torque.
    ExpectNear(pieces[0]->transform().position(), where);
    ExpectNear(body->accumulatedTorque(), {0, 0, 0}, 1e-3f);

    h.Step();
    EXPECT_FALSE(self);
}

TEST_F(ColorObstacleTest, PushScalesWithExplodeForceAndIsZeroForACentredPiece) {
    struct Case {
        Vec3 offset;
        float force;
        Vec3 expected;
    };
    for (const Case& c : {Case{{0, 1, 0}, 10.0f, {0, 10, 0}}, Case{{0, 0, 0}, 500.0f, {0, 0, 0}},
                          Case{{2, 0, -1}, 3.0f, {6, 0, -3}}}) {
        ColorObstacle* co = MakeObstacle(MakeCube(c.offset));
        co->SetCutCascades(0);
        co->SetExplodeForce(c.force);
        co->DestroyMesh();
        auto pieces = Pieces();
        ASSERT_FALSE(pieces.empty());
        ExpectNear(pieces.back()->GetComponent<engine::Rigidbody>()->accumulatedForce(), c.expected, 1e-3f);
        h.Step();
    }
}

TEST_F(ColorObstacleTest, DefaultBreakLeavesThirtyTwoLoosePiecesThatFillTheObstacle) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    EXPECT_EQ(co->GetCutCascades(), 5);
    EXPECT_FLOAT_EQ(co->GetExplodeForce(), 500.0f);
    engine::Ref<engine::SceneObject> self(obstacle);
    co->DestroyMesh();

    auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 32u);
    const int wall = h.engine().layers().NameToLayer("Wall");
    double volume = 0;
    for (engine::SceneObject* p : pieces) {
        EXPECT_EQ(p->layer(), wall);
        EXPECT_EQ(p->GetComponent<engine::Collider>(), nullptr);
        auto* body = p->GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        const auto& mesh = p->GetComponent<engine::MeshFilter>()->sharedMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(p->GetComponent<engine::MeshRenderer>()->sharedMaterials().size(), 2u);
        ExpectNear(body->accumulatedForce(), mesh->bounds().center * 500.0f, 1e-3f);
        EXPECT_EQ(mesh->vertices().size() % 3, 0u);  // cut pieces share no vertices
        EXPECT_TRUE(IsClosed(TrianglesOf(*mesh), 0.0f));
        EXPECT_EQ(WithCoincidentCorners(TrianglesOf(*mesh)), 0u);
        volume += Volume(TrianglesOf(*mesh));
    }
    // Every cut of a convex piece is closed, so the pieces add up to the whole cube.
    EXPECT_NEAR(volume, 1.0, 1e-3);
    h.Step();
    EXPECT_FALSE(self);
}

TEST_F(ColorObstacleTest, FirstCutDrawsNormalThenPointXYZFromTheGrownBox) {
    // The same draws made by hand from the same seed give the same first cut.
    auto mesh = MakeCube({0.5f, 0, 0});
    mesh->RecalculateBounds();
    PartMesh whole = PieceOf(*mesh);
    engine::Random::InitState(99);
    engine::RandomStream& shatter = engine::Random::Stream("shatter");
    const Vec3 normal = shatter.onUnitSphere();
    const float x = shatter.Range(-0.25f, 1.25f);
    const float y = shatter.Range(-0.75f, 0.75f);
    const float z = shatter.Range(-0.75f, 0.75f);
    ColorObstacle* co = MakeObstacle(mesh);
    const Plane plane(normal, Vec3(x, y, z));
    PartMesh front = co->GenerateMesh(whole, plane, true);
    PartMesh back = co->GenerateMesh(whole, plane, false);

    co->SetCutCascades(1);
    engine::Random::InitState(99);
    co->DestroyMesh();
    auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->GetComponent<engine::MeshFilter>()->sharedMesh()->vertices(), front.Vertices());
    EXPECT_EQ(pieces[1]->GetComponent<engine::MeshFilter>()->sharedMesh()->vertices(), back.Vertices());
}

TEST_F(ColorObstacleTest, FixedSeedGivesTheSamePiecesTwice) {
    auto breakWithSeed = [&](uint64_t seed) {
        ColorObstacle* co = MakeObstacle(MakeIcosphere(1));
        engine::Random::InitState(seed);
        co->DestroyMesh();
        std::vector<std::vector<Vec3>> out;
        for (engine::SceneObject* p : Pieces())
            out.push_back(p->GetComponent<engine::MeshFilter>()->sharedMesh()->vertices());
        h.Step();  // the pieces stay, but the next break must not count them: rename them
        for (engine::SceneObject* p : Pieces()) p->SetName("Done");
        return out;
    };
    auto first = breakWithSeed(7);
    auto second = breakWithSeed(7);
    auto other = breakWithSeed(8);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
}

TEST_F(ColorObstacleTest, SecondCallAndMissingMeshMakeNoPieces) {
    ColorObstacle* co = MakeObstacle(MakeCube());
    co->SetCutCascades(2);
    co->DestroyMesh();
    co->DestroyMesh();  // same frame, obstacle not yet gone
    EXPECT_EQ(Pieces().size(), 4u);
    h.Step();

    engine::SceneObject* bare = h.scene().CreateObject("Bare");
    auto* lone = bare->AddComponent<ColorObstacle>();
    engine::Ref<engine::SceneObject> ref(bare);
    const size_t before = h.scene().objects().size();
    lone->DestroyMesh();
    EXPECT_EQ(h.scene().objects().size(), before);
    h.Step();
    EXPECT_FALSE(ref);
}

TEST(ColorObstacleTypeTest, RegisteredWithItsEditorFieldsInOrder) {
    RegisterGameTypes();
    const engine::TypeInfo* t = engine::TypeRegistry::Instance().Find("ColorObstacle");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isComponent);
    ASSERT_EQ(t->fields.size(), 2u);
    EXPECT_EQ(t->fields[0].name, "CutCascades");
    EXPECT_EQ(t->fields[1].name, "ExplodeForce");
}

TEST_F(ColorObstacleTest, CascadesAreBoundedInAssetsAndInCode) {
    // In a template: a value beyond the bound is an error naming the file, object and field.
    for (int n : {ColorObstacle::kMaxCutCascades + 1, 40, -1}) {
        try {
            h.assets().BuildTreeFromText(
                fmt::format(R"({{"id": "crate", "components": [{{"type": "ColorObstacle", "fields": )"
                            R"({{"CutCascades": {}}}}}]}})",
                            n),
                "Crate.json");
            ADD_FAILURE() << n << " accepted";
        } catch (const engine::AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("Crate.json: object 'crate': field 'CutCascades': "),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("outside the allowed range 0 to 10"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_NO_THROW(h.assets().BuildTreeFromText(
        R"({"id": "crate", "components": [{"type": "ColorObstacle", "fields": {"CutCascades": 10}}]})",
        "Crate.json"));
    // Set in code: the break stops at the bound (2^10 pieces) instead of running away.
    ColorObstacle* co = MakeObstacle(MakeCube());
    co->SetCutCascades(40);
    co->DestroyMesh();
    EXPECT_EQ(Pieces().size(), size_t{1} << ColorObstacle::kMaxCutCascades);
}

}  // namespace
