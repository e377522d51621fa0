// Bullet's memory: once a world has been through its moves, moving colliders again allocates
// nothing new; and contact callbacks go to the types that take them.
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/core/Registration.h"
#include "engine/physics/BulletAllocator.h"

namespace physics_test {

class BulletPool : public PhysicsTest {};

TEST_F(BulletPool, CollidersMovingBackAndForthReuseTheirBlocks) {
    std::vector<BoxCollider*> cells;
    for (int i = 0; i < 200; ++i)
        cells.push_back(
            Box("cell", Vec3(static_cast<float>(i % 20), static_cast<float>(i / 20), 0), Vec3(0.9f)));
    BoxCollider* car = KinematicTrigger("car", Vec3(0, 0, 0), Vec3(2.0f));
    auto cycle = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            // Every step some cells jump (as recycled cells do) and the car moves on.
            for (size_t i = static_cast<size_t>(f) % 7; i < cells.size(); i += 7) {
                engine::Transform& t = cells[i]->transform();
                Vec3 p = t.position();
                t.SetPosition(Vec3(p.x, p.y + (f % 2 ? 10.0f : -10.0f), p.z));
            }
            car->transform().SetPosition(Vec3(static_cast<float>(f % 20), static_cast<float>(f % 10), 0));
            h.Step();
        }
    };
    cycle(200);
    const size_t made = engine::detail::BulletPoolSystemAllocations();
    cycle(400);
    EXPECT_EQ(engine::detail::BulletPoolSystemAllocations(), made);
    EXPECT_GT(engine::detail::BulletPoolBlocksInUse(), 0u);
}

namespace {
struct Entering : engine::Component {
    void OnContactBegin(Collider&) override {}
};
struct Staying : engine::Component {
    void OnContactStay(Collider&) override {}
};
struct Still : engine::Component {};
}  // namespace

// The contact reports skip components whose type does not take a callback; the mask of a type
// says which it takes.
TEST(ContactCallbacks, ATypesMaskNamesTheContactCallbacksItOverrides) {
    using engine::detail::CallbackMaskOf;
    EXPECT_EQ((CallbackMaskOf<Entering, engine::Component>() & engine::kContactCallbacks),
              engine::kContactBegin);
    EXPECT_EQ((CallbackMaskOf<Staying, engine::Component>() & engine::kContactCallbacks),
              engine::kContactStay);
    EXPECT_EQ((CallbackMaskOf<Still, engine::Component>() & engine::kContactCallbacks), 0u);
    EXPECT_EQ((CallbackMaskOf<ContactLog, engine::Component>() & engine::kContactCallbacks),
              engine::kContactCallbacks);
}

}  // namespace physics_test
