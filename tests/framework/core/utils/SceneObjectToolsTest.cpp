/*
 * Builds small scenes of cubes to check three things: the combined bounds of an object tree, the
 * delayed removal of children, and the scale that fits one box into another.
 */
#include <gtest/gtest.h>

#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "framework/core/utils/SceneObjectTools.h"
#include "framework/core/utils/TransformTools.h"
#include "support/Harness.h"

using engine::Vec3;

namespace {

// The low three bits of i pick the sign of x, y and z, so i = 5 gives (0.5, -0.5, 0.5). The
// triangles cover just the z = -0.5 side; the expected depth of 1 therefore relies on bounds taken
// from the vertices.
std::shared_ptr<engine::Mesh> UnitCube() {
    auto m = std::make_shared<engine::Mesh>();
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    m->SetVertices(v);
    m->SetTriangles(std::vector<uint32_t>{0, 1, 2, 1, 3, 2});
    return m;
}

engine::SceneObject* Cube(engine::Scene& s, engine::Transform* parent, Vec3 pos) {
    auto* o = s.CreateObject("Cube", parent);
    o->transform().SetLocalPosition(pos);
    o->AddComponent<engine::MeshFilter>()->SetSharedMesh(UnitCube());
    o->AddComponent<engine::MeshRenderer>();
    return o;
}

void ExpectBounds(const engine::Bounds& b, Vec3 centre, Vec3 size) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.center[i], centre[i], 1e-5f) << i;
        EXPECT_NEAR(b.size()[i], size[i], 1e-5f) << i;
    }
}

TEST(SceneObjectToolsTest, BoundsOfTwoCubesIgnoringInactiveAndUndrawn) {
    support::Harness h;
    auto* root = h.scene().CreateObject("Root");
    Cube(h.scene(), &root->transform(), Vec3(0, 0, 0));
    Cube(h.scene(), &root->transform(), Vec3(3, 0, 0));
    Cube(h.scene(), &root->transform(), Vec3(50, 0, 0))->SetActive(false);
    auto* bare = h.scene().CreateObject("NoMesh", &root->transform());
    bare->AddComponent<engine::MeshRenderer>();  // drawn nothing: skipped
    bare->transform().SetLocalPosition(Vec3(-20, 0, 0));
    // The two active cubes span x from -0.5 to 3.5, hence centre 1.5 and size 4. Counting the
    // objects at 50 or -20 would stretch that.
    ExpectBounds(SceneObjectTools::GetSceneObjectBounds(*root), Vec3(1.5f, 0, 0), Vec3(4, 1, 1));

    auto* empty = h.scene().CreateObject("Empty");
    empty->transform().SetLocalPosition(Vec3(5, 5, 5));
    // With nothing drawn the result is a zero box at the origin, not at the object's own position.
    ExpectBounds(SceneObjectTools::GetSceneObjectBounds(*empty), Vec3(0), Vec3(0));
}

TEST(TransformToolsTest, RemoveAllChildrenSwitchesOffAtOnceAndDestroysAtFrameEnd) {
    support::Harness h;
    auto* root = h.scene().CreateObject("Root");
    auto* a = Cube(h.scene(), &root->transform(), Vec3(0));
    // The Ref turns false once the object is destroyed; the raw pointer must not be used after the
    // Step below.
    engine::Ref<engine::SceneObject> ra(a);
    Cube(h.scene(), &root->transform(), Vec3(1));
    TransformTools::RemoveAllChildren(root->transform());
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(ra);  // still there until the frame ends
    h.Step();
    EXPECT_FALSE(ra);
    EXPECT_EQ(root->transform().childCount(), 0u);
}

TEST(TransformToolsTest, Calculate3DObjectScaleIsTheSmallestRatio) {
    // The second argument is the half size, so the ratios are taken from the doubled values in the
    // comments.
    engine::Bounds object{Vec3(10, 0, 0), Vec3(1, 2, 0.5f)};  // size (2, 4, 1)
    engine::Bounds border{Vec3(0), Vec3(2, 2, 2)};            // size (4, 4, 4)
    // Border over object per axis is 4/2 = 2, 4/4 = 1 and 4/1 = 4; the smallest wins. The object's
    // centre plays no part.
    EXPECT_FLOAT_EQ(TransformTools::Calculate3DObjectScale(object, border), 1.0f);
    engine::Bounds flat{Vec3(0), Vec3(4, 0.25f, 4)};  // size (8, 0.5, 8)
    // The ratios are 8/2 = 4, 0.5/4 = 0.125 and 8/1 = 8, so the thin axis decides.
    EXPECT_FLOAT_EQ(TransformTools::Calculate3DObjectScale(object, flat), 0.125f);
}

}  // namespace
