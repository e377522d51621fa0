// Rigid bodies: gravity, forces over one step, spin from off-centre forces, bodies without
// colliders, kinematic bodies and the layer matrix for collision response.
#include <glm/gtc/quaternion.hpp>

#include "PhysicsTestSupport.h"

namespace physics_test {

using Rigidbodies = PhysicsTest;
// Fifty of these steps make one second, so one step is 0.02 s. Expected values are built from it,
// so they follow the engine if its step length changes.
constexpr float kDt = engine::Engine::kFixedDeltaTime;

TEST_F(Rigidbodies, BodyWithoutColliderFallsUnderGravityAndPassesThroughEverything) {
    // The floor fills y = -1.5 to -0.5, straight below the body, so a body that it could stop
    // would never get as low as the final check asks.
    Box("Floor", Vec3(0, -1.0f, 0), Vec3(10, 1, 10));
    SceneObject* piece = h.scene().CreateObject("Piece");
    piece->transform().SetPosition(Vec3(0, 2.0f, 0));
    auto* rb = piece->AddComponent<Rigidbody>();
    h.Step(50);  // one second
    // Semi-implicit steps: v = g t, y = y0 + g dt^2 n(n+1)/2.
    EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
    // With n = 50 the fall is 9.81 * 0.0004 * 1275 = 5.003, which puts the body near y = -3.003.
    // Moving by the old velocity instead of the new one would give n(n-1)/2 and miss the
    // tolerance.
    EXPECT_NEAR(piece->transform().position().y, 2.0f - 9.81f * kDt * kDt * 50 * 51 / 2, 1e-3f);
    EXPECT_NEAR(piece->transform().position().x, 0.0f, 1e-6f);
    EXPECT_LT(piece->transform().position().y, -2.0f) << "no collider: the floor does not stop it";
}

TEST_F(Rigidbodies, ForceActsOverOneStepAndOffCentreForceSpins) {
    SceneObject* piece = h.scene().CreateObject("Piece");
    piece->transform().SetPosition(Vec3(1, 2, 3));
    auto* rb = piece->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // A mass other than 1 makes the division by mass visible in both the linear and the spin
    // result.
    rb->SetMass(2.0f);
    // (0, 10, 0) one unit to the right of the centre: torque (0, 0, 10).
    rb->AddForceAtPosition(Vec3(0, 10, 0), Vec3(2, 2, 3));
    // The torque is there as soon as the force is added, before a step runs. The exact comparison
    // works because these small whole numbers have no rounding error.
    EXPECT_EQ(rb->accumulatedTorque(), Vec3(0, 0, 10));
    h.Step();
    EXPECT_EQ(rb->accumulatedForce(), Vec3(0.0f)) << "used up by the step";
    // 10 / 2 * 0.02 gives 0.1 units per second. The off-centre point adds spin but takes nothing
    // from the linear push.
    EXPECT_NEAR(rb->velocity().y, 10.0f / 2.0f * kDt, 1e-5f);
    // No collider: the inertia of a unit cube, m/6 about each axis.
    float expectedSpin = 10.0f / (2.0f / 6.0f) * kDt;
    // The inertia is 2 / 6, so the spin is 10 / 0.333 * 0.02 = 0.6 radians per second. The one
    // percent margin leaves room for angular drag.
    EXPECT_NEAR(rb->angularVelocity().z, expectedSpin, expectedSpin * 0.01f);
    EXPECT_NEAR(rb->angularVelocity().x, 0.0f, 1e-6f);
    float v = rb->velocity().y;
    h.Step(10);
    EXPECT_NEAR(rb->velocity().y, v, 1e-5f) << "the push does not repeat";
    // glm::angle returns radians. About 0.6 radians per second over 11 steps of 0.02 s is close to
    // 7.5 degrees, so the limit of 5 allows for drag.
    float angle = glm::degrees(glm::angle(piece->transform().rotation()));
    EXPECT_GT(angle, 5.0f) << "the body turned";
    EXPECT_GT(piece->transform().position().y, 2.0f);
}

TEST_F(Rigidbodies, CentralForceDoesNotSpin) {
    SceneObject* piece = h.scene().CreateObject("Piece");
    auto* rb = piece->AddComponent<Rigidbody>();
    // Gravity stays on here, as it changes only y while the check reads x. The expected 50 * 0.02
    // = 1 relies on the default mass being 1.
    rb->AddForce(Vec3(50, 0, 0));
    h.Step();
    EXPECT_NEAR(rb->velocity().x, 50.0f * kDt, 1e-5f);
    EXPECT_EQ(rb->angularVelocity(), Vec3(0.0f));
}

TEST_F(Rigidbodies, VelocitiesAreSettableAndReadable) {
    SceneObject* piece = h.scene().CreateObject("Piece");
    auto* rb = piece->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(Vec3(1, 0, 0));
    rb->SetAngularVelocity(Vec3(0, 2, 0));
    EXPECT_EQ(rb->velocity(), Vec3(1, 0, 0));
    h.Step(50);
    // One second at 1 unit per second covers 1 unit. The tight tolerance also means that linear
    // velocity is not damped by default.
    EXPECT_NEAR(piece->transform().position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().y, 2.0f, 0.2f) << "slowed a little by angular drag";
    // Kept through a switch-off.
    piece->SetActive(false);
    // No step runs between switching off and on, so the velocity read next is what the body itself
    // kept.
    piece->SetActive(true);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-6f);
}

TEST_F(Rigidbodies, SolidBodyRestsOnAStaticBox) {
    // The floor's top is at -0.5 + 0.5 = 0, so a box of height 1 comes to rest with its centre at
    // 0.5.
    Box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
    BoxCollider* box = Box("Box", Vec3(0, 2, 0));
    box->sceneObject().AddComponent<Rigidbody>();
    // Falling the 1.5 units takes about 0.55 s. The rest of the three seconds lets the contact
    // settle before position and velocity are read.
    h.Step(150);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(box->attachedRigidbody()->velocity().y, 0.0f, 0.05f);
}

TEST_F(Rigidbodies, KinematicBodyDoesNotFallAndIsMovedByItsTransform) {
    BoxCollider* car = KinematicTrigger("Car", Vec3(0, 1, 0));
    Rigidbody* rb = car->attachedRigidbody();
    h.Step(10);
    EXPECT_EQ(car->transform().position(), Vec3(0, 1, 0));
    car->transform().SetPosition(Vec3(0, 0.9f, 0));
    h.Step();
    // A kinematic body's velocity is its move divided by the step: -0.1 / 0.02 = -5 units per
    // second.
    EXPECT_NEAR(rb->velocity().y, -0.1f / kDt, 1e-3f) << "the velocity follows the moves";
    // Switching the body to simulated lets it fall.
    rb->SetIsKinematic(false);
    h.Step(10);
    EXPECT_LT(car->transform().position().y, 0.9f);
}

TEST_F(Rigidbodies, TeleportedSimulatedBodyKeepsFallingFromItsNewPlace) {
    SceneObject* piece = h.scene().CreateObject("Piece");
    auto* rb = piece->AddComponent<Rigidbody>();
    // These steps build up a fall speed of about 1.96 before the jump, so the body is already
    // moving when it is placed elsewhere.
    h.Step(10);
    piece->transform().SetPosition(Vec3(5, 100, 0));
    h.Step();
    EXPECT_NEAR(piece->transform().position().x, 5.0f, 1e-4f);
    // The velocity read after the step is the one that moved the body, so a single step from 100
    // must land at 100 + v * dt. The jump itself must not be counted as motion.
    EXPECT_NEAR(piece->transform().position().y, 100.0f + rb->velocity().y * kDt, 1e-3f);
}

TEST_F(Rigidbodies, WallLayerFollowsTheCollisionMatrix) {
    engine::Layers& layers = h.engine().layers();
    const int wall = layers.NameToLayer("Wall");
    // Only the pair Wall and Default is switched off, and before any body exists, so no step ever
    // sees the two layers colliding.
    layers.SetCollides(wall, engine::Layers::kDefault, false);
    Box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
    BoxCollider* onWall = Box("Piece", Vec3(-2, 2, 0));
    onWall->sceneObject().SetLayer(wall);
    onWall->sceneObject().AddComponent<Rigidbody>();
    // The boxes stand 4 units apart, so they cannot touch and each one meets only the floor.
    BoxCollider* onDefault = Box("Box", Vec3(2, 2, 0));
    onDefault->sceneObject().AddComponent<Rigidbody>();
    h.Step(150);
    // Three seconds of free fall cover about 44 units, far past the limit of -5, while a box held
    // by the floor would stay near 0.5.
    EXPECT_LT(onWall->transform().position().y, -5.0f) << "Wall does not collide with Default";
    EXPECT_NEAR(onDefault->transform().position().y, 0.5f, 0.05f);
}

TEST_F(Rigidbodies, CompoundBodyMovesItsChildCollidersAlong) {
    SceneObject* body = h.scene().CreateObject("Body");
    body->transform().SetPosition(Vec3(0, 3, 0));
    BoxCollider* child = Box("Child", Vec3(0, 0, 0), Vec3(0.5f), true, &body->transform());
    auto* rb = body->AddComponent<Rigidbody>();
    // The collider existed before the body was added, so adding a body must also claim the
    // colliders already below it.
    EXPECT_EQ(child->attachedRigidbody(), rb);
    BoxCollider* zone = Box("Zone", Vec3(0, 0, 0), Vec3(4, 0.5f, 4));
    ContactLog* log = Log(zone);
    // In 60 steps the body falls about 7.2 units, from y = 3 to about -4.2. The zone ends at y =
    // -0.25, so there is time for both the begin and the end.
    h.Step(60);
    EXPECT_FALSE(log->Frames("begin", "Child").empty()) << "the falling body's child trigger passed the zone";
    EXPECT_FALSE(log->Frames("end", "Child").empty());
    // Removing the body leaves the collider static.
    h.scene().DestroyNow(rb);
    // The collider loses its body at once, without waiting for a step.
    EXPECT_EQ(child->attachedRigidbody(), nullptr);
}

TEST_F(Rigidbodies, CollidersGoToTheNearestBodyAboveThemAsBodiesComeAndGo) {
    // Outer body > Middle (no body yet) > Low trigger; Top trigger straight under Outer,
    // overlapping Low. Colliders of one body never report to each other.
    SceneObject* outer = h.scene().CreateObject("Outer");
    // The bodies in this test are kinematic, so gravity moves nothing and contacts can change only
    // because the ownership of colliders changes.
    auto* outerBody = outer->AddComponent<Rigidbody>();
    outerBody->SetIsKinematic(true);
    SceneObject* middle = h.scene().CreateObject("Middle", &outer->transform());
    BoxCollider* low = Box("Low", Vec3(0.0f), Vec3(1.0f), true, &middle->transform());
    BoxCollider* top = Box("Top", Vec3(0.2f, 0, 0), Vec3(1.0f), true, &outer->transform());
    ContactLog* log = Log(top);
    EXPECT_EQ(low->attachedRigidbody(), outerBody);
    h.Step();
    EXPECT_EQ(log->At(1), "");

    auto* middleBody = middle->AddComponent<Rigidbody>();
    middleBody->SetIsKinematic(true);
    // Ownership is settled when the component is added, while the contact itself appears only in
    // the next step.
    EXPECT_EQ(low->attachedRigidbody(), middleBody) << "the nearer body takes the collider below it";
    EXPECT_EQ(top->attachedRigidbody(), outerBody) << "a collider that is not below it stays";
    h.Step();
    EXPECT_EQ(log->At(2), "begin:Low stay:Low") << "two bodies now: the pair reports";

    h.scene().DestroyNow(middleBody);
    EXPECT_EQ(low->attachedRigidbody(), outerBody) << "back to the body above";
    h.Step();
    // Low and Top still overlap as before. The pair ends because both belong to Outer again, and
    // an end is reported although neither of them moved.
    EXPECT_EQ(log->At(3), "end:Low") << "one body again: the contact ends";
    // With no body left above them, both colliders become static.
    h.scene().DestroyNow(outerBody);
    EXPECT_EQ(low->attachedRigidbody(), nullptr);
    EXPECT_EQ(top->attachedRigidbody(), nullptr);
}

}  // namespace physics_test
