// The broadphase's grid for colliders without a rigid body: whatever moves, grows, jumps far,
// gains or loses a body, the contacts of every step are exactly the overlapping pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "PhysicsTestSupport.h"

namespace physics_test {

class GridBroadphase : public PhysicsTest {
protected:
    // The colliders each logged trigger stayed in on the frame just stepped.
    static std::set<std::string> StayedIn(const ContactLog& log, uint64_t frame) {
        std::set<std::string> out;
        for (auto& e : log.entries)
            if (e.frame == frame && e.event == "stay") out.insert(e.other);
        return out;
    }
    static bool Overlap(const BoxCollider& a, const BoxCollider& b) {
        const Vec3 d = glm::abs(a.transform().position() - b.transform().position());
        const Vec3 reach = 0.5f * (a.size() + b.size());
        return d.x < reach.x && d.y < reach.y && d.z < reach.z;
    }
};

TEST_F(GridBroadphase, ContactsOfEveryStepAreTheOverlapsWhateverMoves) {
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<BoxCollider*> statics;
    for (int i = 0; i < 300; ++i) {
        // Mostly cells, some boxes over many buckets.
        const float side = i % 25 == 0 ? uniform(3.0f, 12.0f) : uniform(0.2f, 0.9f);
        statics.push_back(Box("S" + std::to_string(i), Vec3(uniform(-10, 10), uniform(-10, 10), 0),
                              Vec3(side, uniform(0.2f, 1.2f), 1.0f)));
    }
    // Wider than the grid keeps in buckets: the list tested against every move.
    statics.push_back(Box("Huge", Vec3(0, -40, 0), Vec3(400, 2, 1)));
    std::vector<BoxCollider*> cars;
    std::vector<ContactLog*> logs;
    for (int i = 0; i < 3; ++i) {
        cars.push_back(KinematicTrigger("Car" + std::to_string(i), Vec3(uniform(-8, 8), uniform(-8, 8), 0),
                                        Vec3(uniform(0.5f, 2.5f), uniform(0.5f, 2.5f), 1.0f)));
        logs.push_back(Log(cars.back()));
    }
    int checkedOverlaps = 0;
    for (int step = 0; step < 400; ++step) {
        for (BoxCollider* car : cars) {
            Vec3 p = car->transform().position();
            if (step % 97 == 50)
                p = Vec3(uniform(-10, 10), uniform(-45, 10), 0);  // a jump across the field
            else
                p += Vec3(uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), 0);
            car->transform().SetPosition(p);
        }
        for (int k = 0; k < 6; ++k) {
            BoxCollider* s = statics[std::uniform_int_distribution<size_t>(0, 299)(rng)];
            switch (k % 3) {
                case 0:  // recycled: down by a pool's height, or back up
                    s->transform().Translate(Vec3(0, s->transform().position().y > -5 ? -15.0f : 15.0f, 0),
                                             engine::Space::World);
                    break;
                case 1:  // a short move, often within its buckets
                    s->transform().Translate(Vec3(uniform(-0.2f, 0.2f), uniform(-0.2f, 0.2f), 0),
                                             engine::Space::World);
                    break;
                default:
                    s->SetSize(Vec3(uniform(0.2f, 4.0f), uniform(0.2f, 1.5f), 1.0f));
                    break;
            }
        }
        // A static collider that gains a body leaves the grid for the trees, and comes back.
        BoxCollider* flip = statics[static_cast<size_t>(step % 40)];
        if (auto* rb = flip->sceneObject().GetComponent<Rigidbody>())
            h.scene().DestroyNow(rb);
        else
            flip->sceneObject().AddComponent<Rigidbody>()->SetIsKinematic(true);
        h.Step();
        for (size_t c = 0; c < cars.size(); ++c) {
            std::set<std::string> expected;
            for (BoxCollider* s : statics)
                if (Overlap(*cars[c], *s)) expected.insert(s->sceneObject().name());
            for (size_t o = 0; o < cars.size(); ++o)
                if (o != c && Overlap(*cars[c], *cars[o])) expected.insert(cars[o]->sceneObject().name());
            ASSERT_EQ(StayedIn(*logs[c], frame()), expected) << "car " << c << ", step " << step;
            checkedOverlaps += static_cast<int>(expected.size());
        }
    }
    EXPECT_GT(checkedOverlaps, 400) << "the cars met too few colliders for the test to say much";
}

TEST_F(GridBroadphase, ACellDestroyedOrSwitchedOffLeavesNoContactBehind) {
    BoxCollider* car = KinematicTrigger("Car", Vec3(0, 0, 0), Vec3(2.0f, 2.0f, 1.0f));
    ContactLog* log = Log(car);
    BoxCollider* a = Box("A", Vec3(0.5f, 0, 0), Vec3(0.5f));
    BoxCollider* b = Box("B", Vec3(-0.5f, 0, 0), Vec3(0.5f));
    h.Step();
    EXPECT_EQ(StayedIn(*log, frame()), (std::set<std::string>{"A", "B"}));
    h.scene().DestroyNow(&a->sceneObject());
    b->sceneObject().SetActive(false);
    h.Step();
    EXPECT_TRUE(StayedIn(*log, frame()).empty());
    b->sceneObject().SetActive(true);
    Box("C", Vec3(0.5f, 0, 0), Vec3(0.5f));  // a new cell where A was
    h.Step();
    EXPECT_EQ(StayedIn(*log, frame()), (std::set<std::string>{"B", "C"}));
    // Far away and back in one step each: the pair goes and forms again.
    b->transform().SetPosition(Vec3(500, 500, 0));
    h.Step();
    EXPECT_EQ(StayedIn(*log, frame()), (std::set<std::string>{"C"}));
    b->transform().SetPosition(Vec3(-0.5f, 0, 0));
    h.Step();
    EXPECT_EQ(StayedIn(*log, frame()), (std::set<std::string>{"B", "C"}));
}

}  // namespace physics_test
