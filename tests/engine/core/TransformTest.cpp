// World and local pose through a hierarchy, and the moved-transform queue.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Transform.h"
#include "support/Harness.h"

using engine::Quat;
using engine::Space;
using engine::Transform;
using engine::Vec3;

namespace {

// Checks poses, parenting, lookup, activation and the queue of moved transforms on small
// hierarchies. Each test builds its objects with Make in the scene of a harness, changes local or
// world values, and compares the results with poses worked out by hand. Positions and scales are
// compared per component within eps, rotations through SameRotation.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// q and -q are the same rotation, hence the absolute value. For unit quaternions the dot is the
// cosine of half the angle between them, so this limit allows about half a degree.
bool SameRotation(Quat a, Quat b) {
    return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

class Transforms : public ::testing::Test {
protected:
    Transform& Make(const char* name, Transform* parent = nullptr) {
        return h.scene().CreateObject(name, parent)->transform();
    }
    // GoogleTest builds a new fixture for each test, so every test starts with its own harness and
    // no transforms left from another.
    support::Harness h;
};

TEST_F(Transforms, WorldPoseComposesThroughTheHierarchy) {
    Transform& a = Make("a");
    Transform& b = Make("b", &a);
    a.SetLocalPosition({10, 0, 0});
    a.SetLocalEulerAngles({0, 0, 90});
    a.SetLocalScale({2, 2, 2});
    b.SetLocalPosition({1, 0, 0});
    ExpectNear(b.position(), {10, 2, 0});  // (1,0,0) scaled to 2, turned to +y
    EXPECT_TRUE(SameRotation(b.rotation(), a.rotation()));
    ExpectNear(b.lossyScale(), {2, 2, 2});
    ExpectNear(b.right(), {0, 1, 0});

    b.SetPosition({10, 0, 4});
    ExpectNear(b.position(), {10, 0, 4});
    // The world offset from a is (0, 0, 4). The turn about z leaves it alone and the scale of 2
    // halves it.
    ExpectNear(b.localPosition(), {0, 0, 2});
    // The w component comes first, so this is the identity. The local rotation of b has to cancel
    // the 90 degrees of a.
    b.SetRotation(Quat(1, 0, 0, 0));
    EXPECT_TRUE(SameRotation(b.rotation(), Quat(1, 0, 0, 0)));
}

TEST_F(Transforms, RotateAboutALocalAxisAndTranslateInWorldSpace) {
    Transform& t = Make("t");
    t.SetLocalEulerAngles({0, 90, 0});  // local x now points to world -z
    t.Rotate({1, 0, 0}, 90, Space::Self);
    // Rotating about the local x axis keeps the right vector and turns up to the old forward.
    ExpectNear(t.right(), {0, 0, -1});
    ExpectNear(t.up(), {1, 0, 0});
    // A turn of 90 degrees about world y carries -z to -x, whatever the object's own axes are by
    // now.
    t.Rotate({0, 1, 0}, 90, Space::World);
    ExpectNear(t.right(), {-1, 0, 0});

    Transform& u = Make("u");
    u.SetLocalEulerAngles({0, 0, 90});
    u.Translate({1, 0, 0}, Space::World);
    ExpectNear(u.position(), {1, 0, 0});
    u.Translate({1, 0, 0}, Space::Self);  // along its own x, which is world +y
    ExpectNear(u.position(), {1, 1, 0});
}

TEST_F(Transforms, TransformPointRoundTrip) {
    Transform& a = Make("a");
    Transform& b = Make("b", &a);
    // Uneven scale above a rotated child shears it, so the inverse has to undo the whole chain; a
    // single position, rotation and scale could not express it.
    a.SetLocal({3, -2, 1}, engine::QuatFromEulerDegrees({30, 45, 60}), {1, 2, 3});
    b.SetLocal({0.5f, 1, -1}, engine::QuatFromEulerDegrees({-10, 5, 170}), {0.5f, 0.5f, 2});
    for (Vec3 p : {Vec3(0), Vec3(1, 2, 3), Vec3(-7, 0.25f, 9)}) {
        ExpectNear(b.InverseTransformPoint(b.TransformPoint(p)), p);
        ExpectNear(b.TransformPoint(b.InverseTransformPoint(p)), p);
    }
    ExpectNear(b.TransformPoint(Vec3(0)), b.position());
}

TEST_F(Transforms, EulerAnglesRoundTrip) {
    for (Vec3 e : {Vec3(10, 20, 30), Vec3(0, 0, 90), Vec3(45, 300, 0), Vec3(80, 10, 200)}) {
        Quat q = engine::QuatFromEulerDegrees(e);
        EXPECT_TRUE(SameRotation(engine::QuatFromEulerDegrees(engine::EulerDegreesFromQuat(q)), q))
            << e.x << "," << e.y << "," << e.z;
        // Stricter than the check above: the angles themselves must come back, so 300 may not
        // return as -60, though both give the same rotation.
        ExpectNear(engine::EulerDegreesFromQuat(q), e, 1e-2f);
    }
}

TEST_F(Transforms, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    Transform& p = Make("p");
    p.SetLocal({5, 5, 0}, engine::QuatFromEulerDegrees({0, 0, 45}), {2, 2, 2});
    Transform& c = Make("c");
    c.SetLocal({1, 2, 3}, engine::QuatFromEulerDegrees({10, 0, 0}), {1, 1, 1});
    Vec3 wp = c.position();
    Quat wr = c.rotation();
    // By default the world pose is kept, so the local values are recomputed. Under a parent scaled
    // by 2 the local scale becomes 0.5, which keeps lossyScale at 1.
    c.SetParent(&p);
    ExpectNear(c.position(), wp);
    EXPECT_TRUE(SameRotation(c.rotation(), wr));
    ExpectNear(c.lossyScale(), {1, 1, 1});
    EXPECT_EQ(p.childCount(), 1u);
    EXPECT_EQ(c.parent(), &p);

    // With false the local values stay and the world pose follows from them. Without a parent the
    // two are equal.
    c.SetParent(nullptr, false);
    ExpectNear(c.position(), c.localPosition());
    EXPECT_EQ(p.childCount(), 0u);

    c.SetParent(&p, false);
    Vec3 local = c.localPosition();
    ExpectNear(c.position(), p.TransformPoint(local));
    // c is already a child of p here, so p has to stay a root.
    p.SetParent(&c);  // would make a cycle: refused
    EXPECT_EQ(p.parent(), nullptr);
}

TEST_F(Transforms, CachedWorldMatrixFollowsAMovingParent) {
    Transform& a = Make("a");
    Transform& b = Make("b", &a);
    Transform& c = Make("c", &b);
    c.SetLocalPosition({0, 1, 0});
    ExpectNear(c.position(), {0, 1, 0});  // caches a, b and c
    // Only the grandparent changes, so the matrix cached for c two levels down must be seen as out
    // of date.
    a.SetLocalPosition({5, 0, 0});
    ExpectNear(c.position(), {5, 1, 0});
    b.SetLocalEulerAngles({0, 0, 180});
    // Half a turn about z takes the offset (0, 1, 0) of c to (0, -1, 0), and a still adds 5 on x.
    ExpectNear(c.position(), {5, -1, 0});
    // Matrices are stored by column, and the fourth column holds the translation.
    ExpectNear(Vec3(c.localToWorldMatrix()[3]), {5, -1, 0});
}

TEST_F(Transforms, MovedQueueReportsExactlyTheMovedTrackedTransforms) {
    Transform& parent = Make("parent");
    Transform& child = Make("child", &parent);
    Transform& rest = Make("resting");
    Transform& untracked = Make("untracked");
    for (Transform* t : {&parent, &child, &rest}) t->SetTracked(true);
    std::vector<Transform*> moved;
    h.scene().TakeMovedTransforms(moved);  // new objects count as moved once
    EXPECT_EQ(moved.size(), 3u);

    moved.clear();
    h.scene().TakeMovedTransforms(moved);
    EXPECT_TRUE(moved.empty());  // nothing moved since

    parent.SetLocalPosition({0, -1, 0});
    parent.SetLocalPosition({0, -2, 0});  // twice: reported once
    untracked.SetLocalPosition({1, 1, 1});
    h.scene().TakeMovedTransforms(moved);
    // Sorted by address on both sides, so the comparison does not depend on the order of the
    // queue.
    std::sort(moved.begin(), moved.end());
    std::vector<Transform*> want{&parent, &child};
    std::sort(want.begin(), want.end());
    // child is expected although only its parent was set: its world pose moved too.
    EXPECT_EQ(moved, want);
    ExpectNear(child.position(), {0, -2, 0});

    // A tracked child of an untracked parent that moves is reported too.
    moved.clear();
    Transform& holder = Make("holder");
    Transform& cell = Make("cell", &holder);
    cell.SetTracked(true);
    // Takes out the report cell gets for being new, so the next take shows only what the move of
    // holder causes.
    h.scene().TakeMovedTransforms(moved);
    moved.clear();
    holder.SetLocalPosition({0, 3, 0});
    h.scene().TakeMovedTransforms(moved);
    EXPECT_EQ(moved, std::vector<Transform*>{&cell});

    // No longer tracked or destroyed: not reported.
    moved.clear();
    // Both transforms move while still tracked, then one loses tracking and the other is destroyed
    // before the take. The queue must not hand out either, least of all a pointer to a destroyed
    // object.
    rest.SetLocalPosition({9, 9, 9});
    rest.SetTracked(false);
    cell.SetLocalPosition({1, 0, 0});
    engine::DestroyNow(&cell.sceneObject());
    h.scene().TakeMovedTransforms(moved);
    EXPECT_TRUE(moved.empty());
}

TEST_F(Transforms, FindAndSiblingOrder) {
    Transform& root = Make("root");
    Transform& a = Make("a", &root);
    Transform& b = Make("b", &root);
    Transform& deep = Make("deep", &b);
    // The path is followed child by child, so deep is found through b and not through its sibling
    // a.
    EXPECT_EQ(root.Find("b/deep"), &deep);
    EXPECT_EQ(root.Find("a/deep"), nullptr);
    b.SetSiblingIndex(0);
    EXPECT_EQ(root.GetChild(0), &b);
    // Moving b to the front pushed a from 0 to 1.
    EXPECT_EQ(a.GetSiblingIndex(), 1u);
    // deep is a grandchild of root, so the test counts ancestors beyond the direct parent.
    EXPECT_TRUE(deep.IsChildOf(root));
    EXPECT_EQ(&deep.root(), &root);
}

TEST_F(Transforms, ReparentingUnderAnInactiveParentSwitchesTheObjectOff) {
    engine::SceneObject* off = h.scene().CreateObject("off");
    off->SetActive(false);
    engine::SceneObject* o = h.scene().CreateObject("o");
    o->transform().SetParent(&off->transform());
    // The object's own active flag was never touched; the inactive parent alone switches it off,
    // and leaving that parent switches it on again.
    EXPECT_FALSE(o->activeInHierarchy());
    o->transform().SetParent(nullptr);
    EXPECT_TRUE(o->activeInHierarchy());
}

}  // namespace
