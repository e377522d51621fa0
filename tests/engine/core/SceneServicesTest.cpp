// What a scene hands out per type: its systems (one of each type per scene) and the
// registered type of every component added.
#include <gtest/gtest.h>

#include "engine/core/Registration.h"
#include "support/Harness.h"

namespace {

// Keeps the scene it was built with and counts its steps, so a test can tell which scene made it
// and which one drives it.
struct CountingSystem : engine::SceneSystem {
    explicit CountingSystem(engine::Scene& s) : scene(&s) {}
    void PhysicsStep(float) override { ++steps; }
    engine::Scene* scene;
    int steps = 0;
};
struct OtherSystem : engine::SceneSystem {
    explicit OtherSystem(engine::Scene&) {}
};

TEST(SceneServices, EachSceneHasItsOwnSystemOfEachTypeMadeOnFirstRequest) {
    support::Harness h;
    engine::Scene second(h.engine());
    engine::Scene& first = h.scene();
    // FindSystem only looks and may return null; System creates the system if it is missing and
    // returns a reference.
    EXPECT_EQ(first.FindSystem<CountingSystem>(), nullptr) << "not made before it is asked for";

    CountingSystem& a = first.System<CountingSystem>();
    EXPECT_EQ(&first.System<CountingSystem>(), &a);
    EXPECT_EQ(first.FindSystem<CountingSystem>(), &a);
    EXPECT_EQ(a.scene, &first);
    EXPECT_EQ(second.FindSystem<CountingSystem>(), nullptr) << "another scene has none yet";
    CountingSystem& b = second.System<CountingSystem>();
    EXPECT_NE(&a, &b);
    EXPECT_EQ(b.scene, &second);
    EXPECT_EQ(first.FindSystem<OtherSystem>(), nullptr) << "another type is another system";
    // The two types are unrelated, so their addresses can be compared only as void pointers.
    EXPECT_NE(static_cast<void*>(&first.System<OtherSystem>()), static_cast<void*>(&a));

    first.RunPhysicsStep(0.02f);
    EXPECT_EQ(a.steps, 1);
    EXPECT_EQ(b.steps, 0) << "a scene steps its own systems only";
}

// This type must stay unregistered until the test below registers it, as the first check needs a
// null type.
class LateRegistered : public engine::Component {};

TEST(SceneServices, AComponentTypeRegisteredAfterItsFirstUseIsKnownFromThenOn) {
    support::Harness h;
    // Detached objects (as templates are built) learn their components' types when adding them.
    engine::SceneObject before("before");
    // The component is added all the same, without a type. This failed lookup must not be
    // remembered, or the later additions would get null too.
    EXPECT_EQ(before.AddComponent<LateRegistered>()->type(), nullptr);
    const engine::TypeInfo& info =
        engine::TypeRegistry::Instance().Register<LateRegistered, engine::Component>("LateRegistered");
    engine::SceneObject after("after");
    EXPECT_EQ(after.AddComponent<LateRegistered>()->type(), &info) << "an unknown type is asked for again";
    // A live scene object must give the same result as a detached one, down to the address of the
    // type info.
    EXPECT_EQ(h.scene().CreateObject("live")->AddComponent<LateRegistered>()->type(), &info);
}

}  // namespace
