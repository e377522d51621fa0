// The dig-mask pool: set-up, the recycling threshold, moves and switches, camera jumps.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameTypes.h"
#include "game/level_flow/CameraController.h"
#include "game/terrain/MaskManager.h"
#include "support/Harness.h"

using engine::SceneObject;
using engine::SpriteMask;
using engine::Vec3;

namespace {

support::HarnessOptions Options() {
    RegisterGameTypes();
    return {};
}

// A camera at the origin with an orthographic size of 5 (10 units tall): a point's viewport height
// is y / 10 + 0.5, so the recycle line (1.05) lies at y = 5.5.
class MaskManagerTest : public testing::Test {
protected:
    // The camera component comes before its CameraController, and the pool object gets no manager
    // yet: Start() adds that once a test has placed its cells.
    MaskManagerTest() : h(Options()) {
        cameraObject = h.scene().CreateObject("Main Camera");
        cameraObject->transform().SetPosition(Vec3(0, 0, -10));
        camera = cameraObject->AddComponent<engine::Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5);
        cameraObject->AddComponent<CameraController>();
        poolObject = h.scene().CreateObject("Pool");
    }

    // Adds a mask object (sprite mask off, box collider) under the pool at local (x, y, 0).
    SceneObject* AddMask(float x, float y, SceneObject* parent = nullptr) {
        SceneObject* o = h.scene().CreateObject(fmt::format("Cell{}", cells++),
                                                &(parent ? parent : poolObject)->transform());
        o->SetTag("ground");
        // The pool object starts at the origin, so local and world positions agree until a test
        // moves it. Under another parent they are relative to that one.
        o->transform().SetLocalPosition(Vec3(x, y, 0));
        o->AddComponent<SpriteMask>()->SetEnabled(false);
        o->AddComponent<engine::BoxCollider>()->SetSize(Vec3(0.4f, 0.4f, 1));
        return o;
    }
    // Call this after the AddMask calls, because the pool is collected during this step. A pool
    // mask placed above y = 5.5 has already been recycled once when this returns.
    MaskManager* Start() {
        auto* m = poolObject->AddComponent<MaskManager>();
        h.Step();  // OnStart sets the pool up, OnUpdate recycles once
        return m;
    }
    static SpriteMask* MaskOf(SceneObject* o) { return o->GetComponent<SpriteMask>(); }
    // World height, so it also reflects a move of the parent.
    static float Y(SceneObject* o) { return o->transform().position().y; }

    // A height whose viewport height, as the camera computes it, is exactly `viewport`.
    float HeightAtViewport(float viewport) {
        // Inverts the viewport formula, 1.05 giving about 5.5. Rounding may leave the result
        // slightly off, so the loop then walks to neighbouring floats, one at a time, until the
        // camera returns exactly the wanted value.
        float y = (viewport - 0.5f) * 10.0f;
        for (int i = 0; i < 1000; ++i) {
            float v = camera->WorldToViewportPoint(Vec3(0, y, 0)).y;
            if (v == viewport) return y;
            y = std::nextafter(y, v < viewport ? 1e9f : -1e9f);
        }
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and the last height tried is returned.
        ADD_FAILURE() << "no height maps to viewport " << viewport;
        return y;
    }

    support::Harness h;
    // These pointers are borrowed: the objects belong to the scene inside the harness.
    SceneObject* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    SceneObject* poolObject = nullptr;
    int cells = 0;
};

TEST_F(MaskManagerTest, SetUpTakesTheCameraThePoolInChildOrderAndTheFirstToLastHeight) {
    SceneObject* a = AddMask(0, 0);
    SceneObject* b = AddMask(1, -0.4f);
    SceneObject* c = AddMask(0, -2.5f);
    MaskManager* m = Start();
    EXPECT_EQ(MaskManager::Instance(), m);
    EXPECT_EQ(m->MCamera(), camera);
    ASSERT_EQ(m->maskObjects().size(), 3u);
    EXPECT_EQ(m->maskObjects()[0].get(), MaskOf(a));
    EXPECT_EQ(m->maskObjects()[1].get(), MaskOf(b));
    EXPECT_EQ(m->maskObjects()[2].get(), MaskOf(c));
    // The height is the last child's y minus the first child's, -2.5 - 0, so it is negative and
    // adding it to a mask moves the mask down.
    EXPECT_FLOAT_EQ(m->MYPos(), -2.5f);
}

TEST_F(MaskManagerTest, SetUpIgnoresCollisionsBetweenEveryPairOfThePoolIncludingEachWithItself) {
    std::vector<engine::BoxCollider*> pool;
    for (int i = 0; i < 4; ++i)
        pool.push_back(AddMask(0.4f * i, -0.4f * i)->GetComponent<engine::BoxCollider>());
    // A collider outside the pool shows that the ignoring stops at the pool's own members.
    SceneObject* outsider = h.scene().CreateObject("Outsider");
    auto* other = outsider->AddComponent<engine::BoxCollider>();
    Start();
    for (auto* a : pool) {
        for (auto* b : pool) EXPECT_TRUE(engine::Physics::GetIgnoreCollision(a, b));
        EXPECT_FALSE(engine::Physics::GetIgnoreCollision(a, other));
    }
}

TEST_F(MaskManagerTest, AMaskIsRecycledOnlyStrictlyAboveTheThreshold) {
    SceneObject* top = AddMask(0, 0);
    SceneObject* atLine = AddMask(0, -1);
    SceneObject* above = AddMask(0, -2);
    MaskManager* m = Start();
    ASSERT_FLOAT_EQ(m->MYPos(), -2.0f);

    float line = HeightAtViewport(1.05f);
    // The mask sits at exactly 1.05, so a test with "at or above" instead of "above" would move it
    // and fail the checks below.
    atLine->transform().SetPosition(Vec3(0, line, 0));
    MaskOf(atLine)->SetEnabled(true);
    // A dug mask far to the right, its centre at viewport height 1.0501.
    above->transform().SetPosition(Vec3(40, 5.501f, 3));
    MaskOf(above)->SetEnabled(true);
    // Single masks were moved from outside, which the manager takes into account only once it is
    // told.
    m->MasksMoved();
    ASSERT_GT(camera->WorldToViewportPoint(above->transform().position()).y, 1.05f);
    // Start() may have logged too, so only the messages of the next frame are searched.
    h.log().Clear();
    h.Step();

    EXPECT_EQ(Y(atLine), line);
    EXPECT_TRUE(MaskOf(atLine)->enabled());
    Vec3 p = above->transform().position();
    EXPECT_FLOAT_EQ(p.x, 40);
    // One pool height down: 5.501 - 2 = 3.501.
    EXPECT_FLOAT_EQ(p.y, 5.501f - 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3);
    EXPECT_FALSE(MaskOf(above)->enabled()) << "a recycled mask comes back as untouched ground";
    // Counted, not logged one line per mask.
    EXPECT_EQ(m->recycled(), 1);
    EXPECT_FALSE(h.log().Contains(fmt::format("{}", p.y)));
    EXPECT_EQ(Y(top), 0.0f);
}

TEST_F(MaskManagerTest, MasksFarBelowOrBesideTheViewAreTreatedByHeightOnly) {
    // The order of creation matters: the first and last children, at 0 and -1001, set the pool
    // height, and the masks at y = 6 between them have no part in it. Those two lie above 5.5 and
    // drop to -995 in the first frame, however far to the side they are.
    SceneObject* first = AddMask(0, 0);
    SceneObject* farBelow = AddMask(0, -1000);
    SceneObject* farLeft = AddMask(-500, 6);
    SceneObject* farRight = AddMask(500, 6);
    SceneObject* last = AddMask(0, -1001);
    MaskOf(farBelow)->SetEnabled(true);
    MaskManager* m = Start();
    ASSERT_FLOAT_EQ(m->MYPos(), -1001.0f);
    EXPECT_FLOAT_EQ(Y(farBelow), -1000);
    EXPECT_TRUE(MaskOf(farBelow)->enabled());
    EXPECT_FLOAT_EQ(Y(farLeft), 6 - 1001.0f);
    EXPECT_FLOAT_EQ(Y(farRight), 6 - 1001.0f);
    EXPECT_FLOAT_EQ(Y(last), -1001);
    EXPECT_FLOAT_EQ(Y(first), 0);
}

// The recycler asks the camera once per frame; it must move exactly the masks that the
// per-mask viewport conversion picks, on the same frames, for every kind of camera.
TEST_F(MaskManagerTest, TheFrameThresholdMovesExactlyTheMasksThePerMaskTestPicks) {
    // 60 rows of 24 make 1440 masks, from y = 6 down to -8.75, so the pool height is -14.75.
    std::vector<SceneObject*> masks;
    for (int row = 0; row < 60; ++row)
        for (int col = 0; col < 24; ++col) masks.push_back(AddMask(-3.0f + 0.25f * col, 6.0f - 0.25f * row));
    MaskManager* m = Start();
    ASSERT_GT(masks.size(), 8 * MaskManager::kGroupSize) << "the field spans many groups of the first test";
    struct CameraCase {
        const char* what;
        bool orthographic;
        float tiltDegrees;
    };
    for (CameraCase c : {CameraCase{"orthographic", true, 0}, CameraCase{"tilted orthographic", true, 7},
                         CameraCase{"perspective", false, 0}, CameraCase{"tilted perspective", false, -5}}) {
        SCOPED_TRACE(c.what);
        camera->SetOrthographic(c.orthographic);
        for (size_t i = 0; i < masks.size(); ++i)  // the field laid out afresh, crossing the view's top
            masks[i]->transform().SetLocalPosition(
                Vec3(-3.0f + 0.25f * (i % 24), 6.0f - 0.25f * (i / 24), 0));
        // Every mask has been put back individually, after Start() or the previous case had
        // shifted some, so the manager has to be told.
        m->MasksMoved();
        // Each case begins from the same camera position, undoing the descent of the case before.
        // The 40 frames then lower the view by 14.8 units, about one pool height.
        cameraObject->transform().SetPositionAndRotation(
            Vec3(0.3f, 0, -10), engine::QuatFromEulerDegrees(Vec3(0, 0, c.tiltDegrees)));
        int moved = 0;
        for (int frame = 0; frame < 40; ++frame) {
            cameraObject->transform().SetPosition(cameraObject->transform().position() + Vec3(0, -0.37f, 0));
            std::vector<bool> expected;
            std::vector<float> before;
            for (SceneObject* o : masks) {
                // The reference answer is taken before the step, with the camera already moved and
                // the masks still where the manager will find them.
                expected.push_back(camera->WorldToViewportPoint(o->transform().position()).y > 1.05f);
                before.push_back(Y(o));
                // Switching every mask on first makes the later check exact: a mask that is off
                // after the step was switched off in that very frame.
                MaskOf(o)->SetEnabled(true);
            }
            h.Step();
            for (size_t i = 0; i < masks.size(); ++i) {
                // Exact comparison is intended, as a mask that is not picked must keep its height
                // unchanged to the last bit.
                const bool wasMoved = Y(masks[i]) != before[i];
                ASSERT_EQ(wasMoved, expected[i]) << "frame " << frame << " mask " << i;
                ASSERT_EQ(MaskOf(masks[i])->enabled(), !expected[i]) << "frame " << frame << " mask " << i;
                moved += wasMoved;
            }
        }
        // Without this, a case in which no mask ever crossed the line would pass without testing
        // anything.
        EXPECT_GT(moved, 0);  // the field crossed the top of the view
    }
}

// The pool's object moved as a whole (each mask with it) is noticed without being told; a single
// mask moved by other code is noticed once the manager is told.
TEST_F(MaskManagerTest, MovesOfThePoolAreSeenAndMovesOfOneMaskOnceTold) {
    std::vector<SceneObject*> pool;
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 24; ++col) pool.push_back(AddMask(-3.0f + 0.25f * col, -0.25f * row));
    MaskManager* m = Start();
    // The top row starts at 0, below the line, so the counts that follow come only from the moves
    // made here.
    ASSERT_EQ(m->recycled(), 0);

    // Lifted so that its top row (local 0) lies at 5.6, above the line at 5.5.
    poolObject->transform().SetPosition(Vec3(0, 5.6f, 0));
    h.Step();
    // Only the top row of 24 passes the line, since the second lies at 5.6 - 0.25 = 5.35. The rows
    // are 2.75 deep from first to last, so the top one lands at 2.85.
    EXPECT_EQ(m->recycled(), 24);
    for (int col = 0; col < 24; ++col) EXPECT_FLOAT_EQ(Y(pool[col]), 5.6f + m->MYPos());
    EXPECT_FLOAT_EQ(Y(pool[24]), 5.6f - 0.25f) << "the second row stays";

    // The last mask, in the last group, moved up to the top by someone else.
    SceneObject* last = pool.back();
    last->transform().SetPosition(Vec3(0, 7, 0));
    MaskOf(last)->SetEnabled(true);
    // The pool object itself stays still this time, so its transform gives no sign of the change.
    m->MasksMoved();
    h.Step();
    // The counter runs on over the frames: 24 from the lift plus this one.
    EXPECT_EQ(m->recycled(), 25);
    EXPECT_FLOAT_EQ(Y(last), 7 + m->MYPos());
    EXPECT_FALSE(MaskOf(last)->enabled());
}

TEST_F(MaskManagerTest, ASingleMaskPoolIsSwitchedOffAboveTheTopButNeverMoves) {
    SceneObject* only = AddMask(0, 8);
    MaskOf(only)->SetEnabled(true);
    MaskManager* m = Start();
    // The only mask is both first and last, so the pool height is 0. Recycling still picks it each
    // frame, as 8 is above 5.5, but adds nothing to its height and just switches it off.
    EXPECT_EQ(m->MYPos(), 0.0f);
    EXPECT_FLOAT_EQ(Y(only), 8);
    EXPECT_FALSE(MaskOf(only)->enabled());
    MaskOf(only)->SetEnabled(true);
    h.Step();
    EXPECT_FLOAT_EQ(Y(only), 8);
    EXPECT_FALSE(MaskOf(only)->enabled());
}

TEST_F(MaskManagerTest, AfterACameraJumpMasksMoveOnePoolHeightPerFrameUntilBelowTheLine) {
    std::vector<SceneObject*> pool = {AddMask(0, 0), AddMask(0, -1), AddMask(0, -2)};
    Start();
    // All three start below the line at 5.5, so the step inside Start() must have left them alone.
    for (SceneObject* o : pool) ASSERT_FLOAT_EQ(Y(o), o->transform().localPosition().y);
    // The view's top is now at -15 and the recycle line at -14.5.
    cameraObject->transform().SetPosition(Vec3(0, -20, -10));
    std::vector<float> before;
    for (SceneObject* o : pool) before.push_back(Y(o));
    for (int frame = 0; frame < 12; ++frame) {
        h.Step();
        for (size_t i = 0; i < pool.size(); ++i) {
            // One drop of 2 per frame at most, even when a mask is still above the line
            // afterwards. The mask at 0 passes -2, -4 and so on to -14, which is still above
            // -14.5, and rests at -16 after eight frames.
            float expected = before[i] > -14.5f ? before[i] - 2.0f : before[i];
            EXPECT_FLOAT_EQ(Y(pool[i]), expected) << "mask " << i << ", frame " << frame;
            before[i] = Y(pool[i]);
        }
    }
    // The other two need seven frames each, so the last of the 12 frames also show that masks
    // below the line stay put.
    EXPECT_FLOAT_EQ(Y(pool[0]), -16);
    EXPECT_FLOAT_EQ(Y(pool[1]), -15);
    EXPECT_FLOAT_EQ(Y(pool[2]), -16);
}

TEST_F(MaskManagerTest, OnlyDirectChildrenWithASpriteMaskFormThePool) {
    SceneObject* a = AddMask(0, 0);
    // Its world height of 9 is above the line, so it would be moved if grandchildren were
    // collected.
    SceneObject* grandChild = AddMask(0, 9, a);
    SceneObject* plain = h.scene().CreateObject("NoMask", &poolObject->transform());
    // Also above the line, and placed between the two pool members in child order: it must be
    // passed over without disturbing the height measured from a to b.
    plain->transform().SetLocalPosition(Vec3(0, 7, 0));
    SceneObject* b = AddMask(0, -3);
    MaskManager* m = Start();
    ASSERT_EQ(m->maskObjects().size(), 2u);
    EXPECT_FLOAT_EQ(m->MYPos(), -3.0f);
    EXPECT_TRUE(h.log().Contains("child 'NoMask' has no SpriteMask"));
    EXPECT_FLOAT_EQ(Y(plain), 7);
    EXPECT_FLOAT_EQ(grandChild->transform().localPosition().y, 9);
    EXPECT_FLOAT_EQ(Y(b), -3);
}

TEST_F(MaskManagerTest, AnEmptyPoolDoesNothing) {
    // There is no first or last child to measure, so the height stays 0, and the later frames must
    // cope with an empty list.
    MaskManager* m = Start();
    EXPECT_TRUE(m->maskObjects().empty());
    EXPECT_EQ(m->MYPos(), 0.0f);
    h.Step(3);
}

TEST_F(MaskManagerTest, ASecondManagerDestroysItsOwnObject) {
    AddMask(0, 0);
    MaskManager* first = Start();
    SceneObject* second = h.scene().CreateObject("Pool2");
    // The Ref reads as null once its object is destroyed, which a raw pointer could not show.
    engine::Ref<SceneObject> cell = AddMask(0, 9, second);
    second->AddComponent<MaskManager>();
    // The object is already marked destroyed when AddComponent returns, before any frame has run.
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(cell.get(), nullptr) << "the pool goes with its manager";
    EXPECT_EQ(MaskManager::Instance(), first);
    // One more frame checks that the second manager's removal does not clear the instance held by
    // the first.
    h.Step();
    EXPECT_EQ(MaskManager::Instance(), first);
}

}  // namespace
