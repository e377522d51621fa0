// Ignored pairs: no contacts, no collision response, and back when un-ignored.
#include "PhysicsTestSupport.h"
#include "engine/physics/IgnoredPairSet.h"

namespace physics_test {

using IgnoreCollision = PhysicsTest;
using engine::Physics;

TEST_F(IgnoreCollision, IgnoredPairNeverReportsAndUnignoringRestoresIt) {
    BoxCollider* cell = Box("Cell", Vec3(0.0f));
    BoxCollider* other = Box("Other", Vec3(0.2f, 0, 0));
    BoxCollider* car = KinematicTrigger("Car", Vec3(0, 5.0f, 0));
    Physics::IgnoreCollision(car, cell);
    EXPECT_TRUE(Physics::GetIgnoreCollision(car, cell));
    EXPECT_TRUE(Physics::GetIgnoreCollision(cell, car)) << "pairs are unordered";
    EXPECT_FALSE(Physics::GetIgnoreCollision(car, other));
    ContactLog* log = Log(car);
    h.Step();
    car->transform().SetPosition(Vec3(0.1f, 0, 0));  // into both
    h.Step(3);
    EXPECT_EQ(log->At(2), "begin:Other stay:Other");
    EXPECT_EQ(log->Frames("begin", "Cell"), std::vector<uint64_t>{});
    EXPECT_EQ(log->Frames("stay", "Cell"), std::vector<uint64_t>{});
    // Un-ignored while overlapping and at rest: the contact begins on the next step.
    Physics::IgnoreCollision(cell, car, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(car, cell));
    h.Step();
    EXPECT_EQ(log->At(5), "begin:Cell stay:Cell stay:Other");
    // Ignored again while overlapping: that contact ends.
    Physics::IgnoreCollision(car, cell, true);
    h.Step();
    EXPECT_EQ(log->At(6), "end:Cell stay:Other");
}

TEST_F(IgnoreCollision, IgnoringBeforeEitherColliderIsInTheWorldHolds) {
    SceneObject* carObj = h.scene().CreateObject("Car");
    carObj->SetActive(false);
    auto* car = carObj->AddComponent<BoxCollider>();
    car->SetIsTrigger(true);
    carObj->AddComponent<Rigidbody>()->SetIsKinematic(true);
    BoxCollider* cell = Box("Cell", Vec3(0.0f));
    Physics::IgnoreCollision(car, cell);
    ContactLog* log = carObj->AddComponent<ContactLog>();
    carObj->SetActive(true);  // created right on top of the cell
    h.Step(2);
    EXPECT_TRUE(log->entries.empty());
}

TEST_F(IgnoreCollision, IgnoredPairHasNoCollisionResponse) {
    // A falling box passes through an ignored floor and rests on a floor it does not ignore.
    BoxCollider* ignoredFloor = Box("IgnoredFloor", Vec3(0, 0, 0), Vec3(10, 1, 10));
    BoxCollider* floor = Box("Floor", Vec3(0, -5, 0), Vec3(10, 1, 10));
    BoxCollider* box = Box("Box", Vec3(0, 2, 0));
    Physics::IgnoreCollision(box, ignoredFloor);
    box->sceneObject().AddComponent<Rigidbody>();
    h.Step(200);
    EXPECT_NEAR(box->transform().position().y, -4.0f, 0.1f) << "resting on the lower floor";
    (void)floor;
}

TEST_F(IgnoreCollision, EveryPairOfAPoolIncludingItselfIsKeptOnce) {
    std::vector<BoxCollider*> pool;
    for (int i = 0; i < 20; ++i) pool.push_back(Box("Cell", Vec3(float(i), 0, 0)));
    for (auto* a : pool)
        for (auto* b : pool) Physics::IgnoreCollision(a, b);
    EXPECT_EQ(world().ignoredPairCount(), 20u * 21u / 2u);
    EXPECT_TRUE(Physics::GetIgnoreCollision(pool[3], pool[17]));
    EXPECT_TRUE(Physics::GetIgnoreCollision(pool[5], pool[5]));
}

// ---- sets ----

TEST_F(IgnoreCollision, MembersOfASetNeverReportEachOtherWhileOthersStillDo) {
    // All four overlap at the origin: two trigger cars and a static cell in one set, and an
    // outsider car.
    BoxCollider* a = KinematicTrigger("A", Vec3(0.0f));
    BoxCollider* b = KinematicTrigger("B", Vec3(0.1f, 0, 0));
    BoxCollider* cell = Box("Cell", Vec3(0, 0.1f, 0));
    BoxCollider* out = KinematicTrigger("Out", Vec3(0, 0, 0.1f));
    ContactLog* logA = Log(a);
    ContactLog* logOut = Log(out);
    h.Step();
    EXPECT_EQ(logA->At(1), "begin:B stay:B begin:Cell stay:Cell begin:Out stay:Out");
    // Formed while overlapping: the members' contacts end, the outsider's go on.
    std::vector<engine::Collider*> set{a, b, cell, nullptr};
    Physics::IgnoreCollisionsWithin(set);
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, cell));
    EXPECT_TRUE(Physics::GetIgnoreCollision(cell, b));
    EXPECT_FALSE(Physics::GetIgnoreCollision(a, out));
    EXPECT_EQ(world().ignoredPairCount(), 0u);  // no pair is stored for a set
    h.Step(2);
    EXPECT_EQ(logA->At(2), "end:B end:Cell stay:Out");
    EXPECT_EQ(logA->At(3), "stay:Out");
    EXPECT_EQ(logOut->At(3), "stay:A stay:B stay:Cell");
}

TEST_F(IgnoreCollision, SetsAndSinglePairsCombine) {
    BoxCollider* a = KinematicTrigger("A", Vec3(0.0f));
    BoxCollider* b = KinematicTrigger("B", Vec3(0.1f, 0, 0));
    BoxCollider* c = KinematicTrigger("C", Vec3(0.2f, 0, 0));
    BoxCollider* d = KinematicTrigger("D", Vec3(0.3f, 0, 0));
    ContactLog* logA = Log(a);
    ContactLog* logC = Log(c);
    std::vector<engine::Collider*> first{a, b}, second{c, d, a};
    Physics::IgnoreCollisionsWithin(first);
    Physics::IgnoreCollisionsWithin(second);  // a is in both sets
    // A pair inside a set ignored singly too, then un-ignored singly: the set still holds.
    Physics::IgnoreCollision(a, b);
    Physics::IgnoreCollision(a, b, false);
    // A pair across the sets ignored singly.
    Physics::IgnoreCollision(b, c);
    h.Step();
    EXPECT_EQ(logA->At(1), "");  // b by the first set, c and d by the second
    EXPECT_EQ(logC->At(1), "");  // b singly, a and d by the second set
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, b));
    EXPECT_FALSE(Physics::GetIgnoreCollision(b, d));
    // Un-ignoring the single pair across the sets brings that contact back.
    Physics::IgnoreCollision(c, b, false);
    h.Step();
    EXPECT_EQ(logC->At(2), "begin:B stay:B");
}

TEST_F(IgnoreCollision, ADestroyedMemberLeavesNothingBehind) {
    BoxCollider* a = KinematicTrigger("A", Vec3(0.0f));
    std::vector<engine::Collider*> set{a};
    for (int i = 0; i < 3; ++i) set.push_back(Box("Cell", Vec3(0.1f * float(i), 0, 0)));
    Physics::IgnoreCollisionsWithin(set);
    ContactLog* log = Log(a);
    h.Step();
    EXPECT_EQ(log->At(1), "");
    engine::Destroy(&set[1]->sceneObject());
    h.Step();
    // A new cell in the same place is no member: it reports like any other.
    Box("New", Vec3(0.1f, 0, 0));
    h.Step();
    EXPECT_EQ(log->At(3), "begin:New stay:New");
    EXPECT_EQ(world().ignoredPairCount(), 0u);
}

TEST_F(IgnoreCollision, PairsOfDestroyedCollidersAreDroppedEventually) {
    std::vector<BoxCollider*> pool;
    for (int i = 0; i < 60; ++i) pool.push_back(Box("Cell", Vec3(float(i), 0, 0)));
    for (auto* a : pool)
        for (auto* b : pool) Physics::IgnoreCollision(a, b);
    ASSERT_EQ(world().ignoredPairCount(), 60u * 61u / 2u);
    BoxCollider* keep = pool[0];
    BoxCollider* keep2 = pool[1];
    for (size_t i = 2; i < pool.size(); ++i) engine::Destroy(&pool[i]->sceneObject());
    h.Step();
    EXPECT_EQ(world().ignoredPairCount(), 3u) << "only pairs among the survivors remain";
    EXPECT_TRUE(Physics::GetIgnoreCollision(keep, keep2));
}

TEST_F(IgnoreCollision, CollidersOfDifferentScenesOrNoneAreRefused) {
    BoxCollider* a = Box("A", Vec3(0.0f));
    BoxCollider detached;
    Physics::IgnoreCollision(a, nullptr);
    EXPECT_FALSE(Physics::GetIgnoreCollision(a, nullptr));
    Physics::IgnoreCollision(a, &detached);
    EXPECT_FALSE(Physics::GetIgnoreCollision(a, &detached));
}

TEST(IgnoredPairSet, InsertEraseAndLookupStayConsistentThroughGrowthAndReuse) {
    engine::IgnoredPairSet set;
    EXPECT_FALSE(set.Contains(1, 2));
    EXPECT_TRUE(set.Insert(1, 2));
    EXPECT_FALSE(set.Insert(2, 1));
    EXPECT_TRUE(set.Contains(2, 1));
    for (uint32_t i = 1; i <= 5000; ++i) set.Insert(i, i + 7);
    EXPECT_EQ(set.size(), 5001u);
    for (uint32_t i = 1; i <= 5000; i += 2) EXPECT_TRUE(set.Erase(i + 7, i));
    EXPECT_FALSE(set.Erase(1, 8));
    for (uint32_t i = 1; i <= 5000; ++i) EXPECT_EQ(set.Contains(i, i + 7), i % 2 == 0) << i;
    // Erased slots are reused without losing entries behind them.
    for (int round = 0; round < 4; ++round)
        for (uint32_t i = 1; i <= 5000; i += 2) {
            set.Insert(i, i + 7);
            set.Erase(i, i + 7);
        }
    EXPECT_EQ(set.size(), 2501u);
    set.EraseIf([](uint32_t a, uint32_t b) { return a % 4 == 0; });
    EXPECT_FALSE(set.Contains(4, 11));
    EXPECT_TRUE(set.Contains(6, 13));
    EXPECT_TRUE(set.Contains(1, 2));
}

}  // namespace physics_test
