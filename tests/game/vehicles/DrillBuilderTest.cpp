/*
 * Tests how a stroke drawn in panel pixels becomes the one mesh that a vehicle's drills share. A
 * builder call normalises the stroke in place, sweeps an octagonal section along it, hands the
 * mesh to the drills' filters and resizes two of the vehicle's box colliders from the mask-spawn
 * meshes. The fixture's helper passes its own drills and vehicle on, so a second build in a test
 * starts from what the first one left. Whether a build rewrites the drills' mesh or makes a new
 * one depends on who else holds it, so the references a test keeps matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/TypeRegistry.h"  // BoxCollider.h relies on it being seen first
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Texture2D.h"
#include "game/mesh/MeshGeneratorLine2D.h"
#include "game/vehicles/BotStrokes.h"
#include "game/vehicles/DrillBuilder.h"
#include "support/Harness.h"

using engine::BoxCollider;
using engine::IndexFormat;
using engine::Mesh;
using engine::MeshFilter;
using engine::Ref;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// A mesh whose bounding box has the given size.
std::shared_ptr<Mesh> BoxMesh(Vec3 size) {
    // Two opposite corners are enough to fix the bounds, and no triangles are set. A size of (0.5,
    // 0.25, 3) gives the corners (-1, -1, -1) and (-0.5, -0.75, 2).
    auto m = std::make_shared<Mesh>();
    m->SetVertices({Vec3(-1.0f), Vec3(-1.0f) + size});
    return m;
}

// A vehicle as its template makes it: three drills on a hub, mask-spawn objects with mesh
// filters, and box colliders on the vehicle itself (a third one that must stay untouched).
class DrillBuilderTest : public testing::Test {
protected:
    DrillBuilderTest() {
        vehicle = h.scene().CreateObject("Vehicle");
        SceneObject* hub = h.scene().CreateObject("Hub", &vehicle->transform());
        for (int i = 0; i < 3; ++i) {
            SceneObject* d = h.scene().CreateObject("Drill", &hub->transform());
            // The three drills and the fixture hold this one mesh together, so a first build has
            // to give the drills a new mesh instead of rewriting it.
            d->AddComponent<MeshFilter>()->SetSharedMesh(templateMesh);
            drills.emplace_back(d);
        }
        // The two sizes differ in x and y, so a collider's final size tells which of the objects
        // it was taken from.
        for (Vec3 size : {Vec3(0.5f, 0.25f, 3.0f), Vec3(0.75f, 0.125f, 5.0f)}) {
            SceneObject* o = h.scene().CreateObject("MaskSpawn", &vehicle->transform());
            o->AddComponent<MeshFilter>()->SetSharedMesh(BoxMesh(size));
            maskSpawn.emplace_back(o);
        }
        for (Vec3 size : {Vec3(1, 1, 0.5f), Vec3(2, 2, 0.25f), Vec3(7, 7, 7)}) {
            vehicle->AddComponent<BoxCollider>()->SetSize(size);
        }
    }

    // The stroke goes in by reference because the builder normalises it in place. A test that
    // still needs the pixel values afterwards has to pass a copy.
    std::shared_ptr<Mesh> Build(std::vector<Vec3>& stroke,
                                DrillBuilder::Mounting mounting = DrillBuilder::Mounting::Set) {
        return DrillBuilder::MeshDrillsGenerate(stroke, drills, maskSpawn, *vehicle, mounting);
    }
    // Tests index this list in the order the fixture added the colliders: 0 and 1 are the pair the
    // builder resizes, 2 is the one it leaves alone.
    std::vector<BoxCollider*> Colliders() const { return vehicle->GetComponents<BoxCollider>(); }
    const std::shared_ptr<Mesh>& DrillMesh(size_t i) const {
        return drills[i]->GetComponent<MeshFilter>()->sharedMesh();
    }

    // Declared first so that it is constructed before, and destroyed after, the members below that
    // point into its scene.
    support::Harness h;
    SceneObject* vehicle = nullptr;
    std::vector<Ref<SceneObject>> drills, maskSpawn;
    std::shared_ptr<Mesh> templateMesh = BoxMesh(Vec3(1));
};

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

}  // namespace

TEST(DrillBuilderStrokeTest, NormalisesRelativeToTheFirstPointWithUnequalScales) {
    // The first point becomes the origin, then x is divided by 320 and y by 200. The second point
    // is (320, 200) away and gives (1, 1); the third is (-160, -100) away and gives (-0.5, -0.5).
    std::vector<Vec3> stroke{{540, 300, 0}, {860, 500, 0}, {380, 200, 7}};
    DrillBuilder::NormalizeStroke(stroke);
    EXPECT_EQ(stroke[0], Vec3(0, 0, 0));
    EXPECT_EQ(stroke[1], Vec3(1, 1, 0));
    EXPECT_EQ(stroke[2], Vec3(-0.5f, -0.5f, 0));  // z is dropped
}

TEST(DrillBuilderStrokeTest, DrillSectionIsTheClosedOctagon) {
    // Eight edges take nine points, because the first is repeated at the end to close the loop.
    // Neighbouring points share a normal in pairs, which points straight up, right, down or left.
    const std::vector<SectionPoint> expected{
        {{-0.06f, 0.06f}, {0, 1}},  {{0.06f, 0.06f}, {0, 1}},   {{0.1f, 0.01f}, {1, 0}},
        {{0.1f, -0.01f}, {1, 0}},   {{0.06f, -0.06f}, {0, -1}}, {{-0.06f, -0.06f}, {0, -1}},
        {{-0.1f, -0.01f}, {-1, 0}}, {{-0.1f, 0.01f}, {-1, 0}},  {{-0.06f, 0.06f}, {0, 1}},
    };
    const auto section = DrillBuilder::DrillSection();
    ASSERT_EQ(section.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(section[i].localPosition.x, expected[i].localPosition.x, 1e-7f) << i;
        EXPECT_NEAR(section[i].localPosition.y, expected[i].localPosition.y, 1e-7f) << i;
        EXPECT_EQ(section[i].localNormal, expected[i].localNormal) << i;
    }
    EXPECT_EQ(section.front(), section.back());
}

TEST_F(DrillBuilderTest, BotStrokesGiveTheirPathsAndMeshSizes) {
    struct Case {
        std::vector<Vec3> stroke;
        Vec3 end;
        size_t vertices, triangles;
    };
    // The counts follow from the nine-point section: 18 vertices and 14 triangles for the two
    // ends, plus 32 and 16 per segment. The first stroke's 31 points make 30 segments, so 18 + 32
    // * 30 = 978 vertices and 14 + 16 * 30 = 494 triangles. Its end lies 23 pixels left of and 143
    // below its start, which is -23 / 320 = -0.071875 and -143 / 200 = -0.715.
    const std::vector<Case> cases{
        {{BotStrokes::kStroke0.begin(), BotStrokes::kStroke0.end()}, {-0.071875f, -0.715f, 0}, 978, 494},
        {{BotStrokes::kStroke1.begin(), BotStrokes::kStroke1.end()}, {-1.5125f, -1.3f, 0}, 626, 318},
    };
    // Each case is copied because the build overwrites the stroke, and the path checks below read
    // the normalised values back from that copy.
    for (Case c : cases) {
        const auto mesh = Build(c.stroke, DrillBuilder::Mounting::ClearThenSet);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(c.stroke.front(), Vec3(0));
        ExpectNear(c.stroke.back(), c.end);
        EXPECT_EQ(mesh->vertexCount(), c.vertices);
        EXPECT_EQ(mesh->GetTriangles().size(), 3 * c.triangles);
    }
    EXPECT_EQ(BotStrokes::kStroke0.size(), 31u);
    EXPECT_EQ(BotStrokes::kStroke1.size(), 20u);
}

TEST_F(DrillBuilderTest, BothMountingWaysShareOneNewMeshOnEveryDrill) {
    for (auto mounting : {DrillBuilder::Mounting::Set, DrillBuilder::Mounting::ClearThenSet}) {
        std::vector<Vec3> stroke{{100, 100, 0}, {420, 100, 0}};
        // This reference ends with the pass, so the first pass meets the shared template mesh and
        // the second a mesh that nothing but the drills holds. All three filters must end up on
        // the returned mesh both times.
        const auto mesh = Build(stroke, mounting);
        ASSERT_TRUE(mesh);
        EXPECT_NE(mesh, templateMesh);
        EXPECT_EQ(mesh->vertexCount(), 50u);
        EXPECT_EQ(mesh->GetTriangles().size(), 90u);
        for (size_t i = 0; i < drills.size(); ++i) EXPECT_EQ(DrillMesh(i), mesh) << "drill " << i;
        // The builder moves nothing.
        for (auto& d : drills) EXPECT_EQ(d->transform().localPosition(), Vec3(0));
    }
}

TEST_F(DrillBuilderTest, EveryFurtherPointAddsOneBand) {
    std::vector<Vec3> stroke{{0, 0, 0}, {10, 0, 0}};
    for (size_t n = 2; n <= 6; ++n) {
        // The build gets a copy so that the growing stroke stays in pixels; normalising it again
        // on each pass would shrink the earlier points while new ones were added at full scale.
        std::vector<Vec3> copy = stroke;
        const auto mesh = Build(copy);
        EXPECT_EQ(mesh->vertexCount(), 50 + 32 * (n - 2));
        EXPECT_EQ(mesh->GetTriangles().size(), 3 * (30 + 16 * (n - 2)));
        stroke.push_back({10.0f * n, 5.0f * (n % 2), 0});
    }
}

TEST_F(DrillBuilderTest, SameGestureAnywhereOnThePanelGivesTheSameMesh) {
    const std::vector<Vec3> gesture{
        {300, 800, 0}, {250, 780, 0}, {200, 700, 0}, {230, 620, 0}, {320, 600, 0}};
    std::vector<Vec3> here = gesture, there = gesture;
    for (Vec3& p : there) p += Vec3(417, -333, 0);
    // Keeping this first result is what makes the comparison real: while it is held here, the
    // second build may not rewrite it and has to produce a separate mesh.
    const auto a = Build(here);
    const auto b = Build(there);
    ASSERT_EQ(a->vertexCount(), b->vertexCount());
    for (size_t i = 0; i < a->vertexCount(); ++i) ExpectNear(a->vertices()[i], b->vertices()[i], 1e-5f);
    EXPECT_EQ(a->GetTriangles(), b->GetTriangles());
    EXPECT_EQ(a->normals(), b->normals());
}

TEST_F(DrillBuilderTest, CollidersTakeTheLastMaskSpawnMeshKeepingTheirDepth) {
    std::vector<Vec3> stroke{{0, 0, 0}, {320, 0, 0}};
    Build(stroke);
    const auto colliders = Colliders();
    // Width and height are twice those of the last mask-spawn mesh, (0.75, 0.125), while z stays
    // the collider's own. The mesh's depth of 5 must not appear.
    EXPECT_EQ(colliders[0]->size(), Vec3(1.5f, 0.25f, 0.5f));
    EXPECT_EQ(colliders[1]->size(), Vec3(1.5f, 0.25f, 0.25f));
    EXPECT_EQ(colliders[2]->size(), Vec3(7, 7, 7));

    // A later mask-spawn object without a mesh does not take the decision away.
    maskSpawn[1]->GetComponent<MeshFilter>()->SetSharedMesh(nullptr);
    Build(stroke);
    // With the second mesh gone the first object decides, and (0.5, 0.25) doubled gives (1.0,
    // 0.5). The stroke was already normalised by the first build, which does not matter here
    // because the collider size does not come from it.
    EXPECT_EQ(Colliders()[0]->size(), Vec3(1.0f, 0.5f, 0.5f));
    EXPECT_EQ(Colliders()[1]->size(), Vec3(1.0f, 0.5f, 0.25f));
}

TEST_F(DrillBuilderTest, MaskSpawnWithoutMeshesLeavesTheColliders) {
    for (auto& o : maskSpawn) o->GetComponent<MeshFilter>()->SetSharedMesh(nullptr);
    std::vector<Vec3> stroke{{0, 0, 0}, {320, 0, 0}};
    ASSERT_TRUE(Build(stroke));
    EXPECT_EQ(Colliders()[0]->size(), Vec3(1, 1, 0.5f));
    EXPECT_EQ(Colliders()[1]->size(), Vec3(2, 2, 0.25f));
}

TEST_F(DrillBuilderTest, StrokesTooShortToSweepKeepTheCurrentDrills) {
    for (size_t n : {0u, 1u}) {
        std::vector<Vec3> stroke(n, Vec3(640, 480, 0));
        // A sweep needs at least one segment, so zero or one point gives a null result. A single
        // point is still normalised to the origin, but drills and colliders must stay as they
        // were, with no half-applied change.
        EXPECT_FALSE(Build(stroke)) << n << " points";
        EXPECT_EQ(stroke.size(), n);
        if (n == 1) {
            EXPECT_EQ(stroke[0], Vec3(0));
        }
        for (size_t i = 0; i < drills.size(); ++i) EXPECT_EQ(DrillMesh(i), templateMesh);
        EXPECT_EQ(Colliders()[0]->size(), Vec3(1, 1, 0.5f));
        EXPECT_EQ(Colliders()[1]->size(), Vec3(2, 2, 0.25f));
    }
}

TEST_F(DrillBuilderTest, LongStrokeGetsThirtyTwoBitIndices) {
    std::vector<Vec3> stroke(3000);
    for (size_t i = 0; i < stroke.size(); ++i) stroke[i] = Vec3(1000.0f - 0.3f * i, 1500.0f - 0.5f * i, 0);
    const auto mesh = Build(stroke);
    ASSERT_TRUE(mesh);
    // This comes to 95986 vertices, more than 16-bit indices can address, so the format has to
    // widen. The last index, 95985, would be cut short in the narrower format.
    EXPECT_EQ(mesh->vertexCount(), 18u + 32u * 2999u);
    EXPECT_EQ(mesh->indexFormat(), IndexFormat::UInt32);
    const auto& tri = mesh->GetTriangles();
    EXPECT_EQ(tri.size(), 3u * (14u + 16u * 2999u));
    EXPECT_EQ(tri.back(), mesh->vertexCount() - 1);
    for (size_t i = 0; i < drills.size(); ++i) EXPECT_EQ(DrillMesh(i), mesh);
}

// A long scribble, back and forth over the panel, is skinned like any other drill: a texture
// coordinate on every vertex, running on along the whole stroke; the drills' material carries the
// texture, repeating so that it wraps a drill of any length.
TEST_F(DrillBuilderTest, ALongScribbleIsTexturedLikeAnyDrill) {
    for (size_t points : {size_t(2), size_t(6), size_t(2500)}) {
        SCOPED_TRACE(points);
        std::vector<Vec3> stroke(points);
        for (size_t i = 0; i < points; ++i)
            stroke[i] = Vec3(540.0f + 300.0f * std::sin(0.37f * i), 260.0f + 150.0f * std::cos(0.23f * i), 0);
        const auto mesh = Build(stroke);
        ASSERT_TRUE(mesh);
        const auto& uv = mesh->uv();
        ASSERT_EQ(uv.size(), mesh->vertexCount());
        for (const Vec2& t : uv)
            ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && t.x >= 0 && t.x <= 1);
        // The texture runs the stroke's whole length (many repeats for the scribble), each
        // segment's quads from where the last left off, less whole repeats: v stays small.
        const size_t m = DrillBuilder::DrillSection().size();
        float repeats = 0, largest = 0;
        for (size_t i = 1; i < points; ++i) {
            // The first 9 texture coordinates belong to the starting end; after them each segment
            // has 8 quads of 4 vertices, so segment 2 starts at 9 + 32 = 41. In a quad, vertex 0
            // lies at the segment's start and vertex 2 at its end.
            const Vec2* quad = &uv[m + 4 * (i - 1) * (m - 1)];
            repeats += quad[2].y - quad[0].y;
            largest = std::max(largest, quad[2].y);
            // The first segment has no predecessor: two places back from its first quad would be a
            // vertex of the starting end. For later segments that place is vertex 2 of the
            // previous segment's last quad.
            if (i > 1) {
                const float gap = quad[0].y - quad[-2].y;  // from the previous segment's end
                // A segment that ends at v = 1.3 may be followed by one starting at 0.3. The gap
                // of -1 is a whole repeat, so the seam does not show on a repeating texture.
                EXPECT_NEAR(gap, std::round(gap), 1e-4f) << "segment " << i;
            }
        }
        float length = 0, longest = 0;
        for (size_t i = 1; i < points; ++i) {
            // The build has normalised the stroke by now, so these lengths are in the mesh's own
            // units and can be compared with the texture length. Mirroring the path to point down
            // would not change them.
            length += glm::length(stroke[i] - stroke[i - 1]);
            longest = std::max(longest, glm::length(stroke[i] - stroke[i - 1]));
        }
        // The tolerance grows with the total because rounding errors add up over as many as 2499
        // segments.
        EXPECT_NEAR(repeats, length / MeshGeneratorLine2D::kTextureLength, 1e-3f * repeats);
        EXPECT_LT(largest, 1.0f + longest / MeshGeneratorLine2D::kTextureLength + 1e-4f)
            << "no more than one repeat and the longest segment";
    }
    // A second harness on the game's real assets is needed here, since the fixture's drills carry
    // meshes but no material.
    support::Harness game(support::HarnessOptions{.assetsDir = DEEPLINE_SOURCE_ASSETS});
    const auto drill = game.assets().Load<engine::Material>("Materials/Game/Drill");
    ASSERT_TRUE(drill->mainTexture());
    EXPECT_EQ(drill->mainTexture()->wrapMode(), engine::WrapMode::Repeat);
    EXPECT_GT(drill->mainTexture()->width(), 0);
}

TEST_F(DrillBuilderTest, IncompleteVehicleDataIsSkipped) {
    // A destroyed drill, a drill without a mesh filter, a single collider.
    h.scene().DestroyNow(drills[0].get());
    // The list now holds a destroyed drill, two whole ones and a bare one. The builder has to pass
    // over the unusable entries and still reach those between them.
    drills.emplace_back(h.scene().CreateObject("BareDrill"));
    maskSpawn.emplace_back(h.scene().CreateObject("BareMaskSpawn"));
    maskSpawn.emplace_back(nullptr);
    SceneObject* lone = h.scene().CreateObject("LoneCollider");
    lone->AddComponent<BoxCollider>()->SetSize(Vec3(3, 3, 3));

    std::vector<Vec3> stroke{{0, 0, 0}, {0, 200, 0}};
    const auto mesh =
        DrillBuilder::MeshDrillsGenerate(stroke, drills, maskSpawn, *lone, DrillBuilder::Mounting::Set);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(DrillMesh(1), mesh);
    EXPECT_EQ(DrillMesh(2), mesh);
    // The bare object and the null one come last in the mask-spawn list but have no mesh, so the
    // size still comes from the (0.75, 0.125) mesh. The collider's depth of 3 is kept.
    EXPECT_EQ(lone->GetComponent<BoxCollider>()->size(), Vec3(1.5f, 0.25f, 3));

    SceneObject* none = h.scene().CreateObject("NoColliders");
    EXPECT_TRUE(
        DrillBuilder::MeshDrillsGenerate(stroke, drills, maskSpawn, *none, DrillBuilder::Mounting::Set));
}

TEST_F(DrillBuilderTest, RebuildRewritesTheMeshOnlyTheDrillsHold) {
    std::vector<Vec3> first(40), second{{0, 0, 0}, {320, 0, 0}, {320, 200, 0}};
    for (size_t i = 0; i < first.size(); ++i) first[i] = Vec3(500.0f + 9.0f * i, 900.0f - 20.0f * i, 0);
    Build(first);  // the template mesh is the fixture's too: a new one
    // A raw pointer, because a shared one would count as an outside holder and make the next build
    // create a new mesh.
    Mesh* const drillMesh = DrillMesh(0).get();
    const uint64_t uid = drillMesh->uid(), version = drillMesh->version();
    // The first stroke has 40 points and so 1266 vertices, while the next needs just 82. The
    // smaller shape fits the storage already allocated, which is why its address must not change.
    const Vec3* storage = drillMesh->vertices().data();

    for (auto mounting : {DrillBuilder::Mounting::Set, DrillBuilder::Mounting::ClearThenSet}) {
        std::vector<Vec3> stroke = second;
        // The result is dropped at the end of each pass, leaving the drills as sole holders again
        // before the next build.
        const auto mesh = Build(stroke, mounting);
        EXPECT_EQ(mesh.get(), drillMesh);
        EXPECT_EQ(mesh->uid(), uid);
        EXPECT_GT(mesh->version(), version);  // uploaded again
        EXPECT_EQ(mesh->vertices().data(), storage);
        for (size_t i = 0; i < drills.size(); ++i) EXPECT_EQ(DrillMesh(i), mesh);
    }
    // The same shape a new mesh would have.
    std::vector<Vec3> path = second;
    DrillBuilder::NormalizeStroke(path);
    DrillBuilder::PointDown(path);  // drawn upward: the drill points down
    const auto fresh = MeshGeneratorLine2D().Generate(DrillBuilder::DrillSection(), path);
    EXPECT_EQ(drillMesh->vertices(), fresh->vertices());
    EXPECT_EQ(drillMesh->normals(), fresh->normals());
    EXPECT_EQ(drillMesh->GetTriangles(), fresh->GetTriangles());
    EXPECT_EQ(drillMesh->bounds(), fresh->bounds());
}

TEST_F(DrillBuilderTest, MeshHeldElsewhereKeepsItsShape) {
    SceneObject* other = h.scene().CreateObject("OtherVehicleDrill");
    auto* otherFilter = other->AddComponent<MeshFilter>();
    struct Case {
        const char* holder;
        std::function<void(const std::shared_ptr<Mesh>&)> hold;
    };
    std::shared_ptr<Mesh> kept;
    const std::vector<Case> cases{
        {"a caller keeping the result", [&](const std::shared_ptr<Mesh>& m) { kept = m; }},
        {"another object's filter", [&](const std::shared_ptr<Mesh>& m) { otherFilter->SetSharedMesh(m); }},
        {"a loaded asset", [&](const std::shared_ptr<Mesh>& m) { m->SetAssetPath("Meshes/Drill"); }},
        // Counted once, the twice-listed drill must not hide the outside holder.
        {"a drill listed twice and a caller",
         [&](const std::shared_ptr<Mesh>& m) {
             // Three distinct filters and the caller make four references, and the list now has
             // four entries too. Comparing the reference count with the length of the list would
             // therefore miss the caller.
             drills.push_back(drills[0]);
             kept = m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        std::vector<Vec3> stroke{{0, 0, 0}, {320, 0, 0}};
        // The returned pointer is a temporary that ends with this statement, so afterwards the
        // mesh has no holder beyond the drills except the one the case adds.
        c.hold(Build(stroke));
        // Watched without holding it: a reference here would itself forbid the rewrite.
        const std::weak_ptr<Mesh> old = DrillMesh(0);
        const uint64_t uid = DrillMesh(0)->uid(), version = DrillMesh(0)->version();

        std::vector<Vec3> longer{{0, 0, 0}, {320, 0, 0}, {320, 200, 0}};
        const auto mesh = Build(longer);
        // The uid is compared rather than the address, because a freed mesh's address could be
        // reused by the new one.
        EXPECT_NE(mesh->uid(), uid);
        for (size_t i = 0; i < drills.size(); ++i) EXPECT_EQ(DrillMesh(i), mesh);
        EXPECT_EQ(mesh->vertexCount(), 82u);
        // Marking a mesh as an asset adds no reference, so in that case the old mesh may be gone
        // once the drills let go of it. Where it survives, it must still have its version and its
        // 50 vertices.
        if (const auto previous = old.lock()) {
            EXPECT_EQ(previous->version(), version);
            EXPECT_EQ(previous->vertexCount(), 50u);
        }
        // Both holders are released so that the next case is decided by its own holder alone.
        kept.reset();
        otherFilter->SetSharedMesh(nullptr);
    }
}

TEST(DrillBuilderStrokeTest, AStrokeDrawnUpwardMakesADrillThatPointsDown) {
    struct Case {
        const char* what;
        std::vector<Vec3> stroke;  // panel pixels
        bool mirrored;
    };
    // The path is mirrored when it rises further above its start than it falls below it. The hook
    // reaches 280 / 200 = 1.4 up and never dips, so it flips; the flat stroke rises 0.05 but ends
    // 0.1 down, so it stays.
    const Case cases[] = {
        {"drawn straight up", {{500, 100, 0}, {500, 300, 0}}, true},
        {"a hook rising to the right", {{300, 200, 0}, {500, 220, 0}, {620, 380, 0}}, true},
        {"drawn down", {{500, 300, 0}, {520, 100, 0}}, false},
        {"flat with a little rise", {{200, 300, 0}, {500, 310, 0}, {800, 280, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vec3> path = c.stroke;
        DrillBuilder::NormalizeStroke(path);
        std::vector<Vec3> normalised = path;
        DrillBuilder::PointDown(path);
        ASSERT_EQ(path.size(), normalised.size());
        // Starting from 0 is right because normalising puts the first point at the origin, so the
        // path always touches height 0.
        float lowest = 0, highest = 0;
        for (size_t i = 0; i < path.size(); ++i) {
            EXPECT_FLOAT_EQ(path[i].x, normalised[i].x);
            EXPECT_FLOAT_EQ(path[i].y, c.mirrored ? -normalised[i].y : normalised[i].y);
            lowest = std::min(lowest, path[i].y);
            highest = std::max(highest, path[i].y);
        }
        EXPECT_GE(-lowest, highest) << "the drill reaches further down than up";
    }
    // The bot's built-in strokes both go down: their drills are as they always were.
    for (const auto& s : {std::vector<Vec3>(BotStrokes::kStroke0.begin(), BotStrokes::kStroke0.end()),
                          std::vector<Vec3>(BotStrokes::kStroke1.begin(), BotStrokes::kStroke1.end())}) {
        std::vector<Vec3> path = s;
        DrillBuilder::NormalizeStroke(path);
        std::vector<Vec3> kept = path;
        DrillBuilder::PointDown(path);
        EXPECT_EQ(path.back().y, kept.back().y);
    }
}
