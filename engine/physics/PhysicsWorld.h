#pragma once
// The physics world of a scene: collision detection and rigid-body simulation, and the
// contact callbacks. Created on first request (`scene.System<PhysicsWorld>()`); colliders
// and rigid bodies join it when enabled and leave it when disabled or destroyed.
//
// Each physics step: transforms that game code moved since the last step are synced in
// (nothing else is touched), forces are applied, the bodies are stepped, simulated bodies
// write their pose back, and contacts are reported from the difference between the sorted
// overlap sets of this step and the last.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsWorld final : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    void PhysicsStep(float dt) override;
    void EndOfFrame() override;

    // Membership (called by the components).
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void BodyChanged(Rigidbody& b);
    Rigidbody* BodyOf(const Collider& c) const;

    // Velocities of bodies in the world.
    Vec3 LinearVelocity(const Rigidbody& b) const;
    Vec3 AngularVelocity(const Rigidbody& b) const;
    void SetLinearVelocity(Rigidbody& b, Vec3 v);
    void SetAngularVelocity(Rigidbody& b, Vec3 w);
    void Wake(Rigidbody& b);

    // Ignored pairs (both colliders in this world's scene, in the world or not).
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
    // Makes every pair within `set` ignored (see Physics::IgnoreCollisionsWithin).
    void IgnoreCollisionsWithin(std::span<Collider* const> set);
    // A collider is going away for good: its ignored pairs can be dropped.
    void ForgetCollider(Collider& c);

    Vec3 gravity() const;

    // Figures for tests and benchmarks.
    size_t colliderCount() const;
    size_t bodyCount() const;
    size_t overlapCount() const;  // reporting pairs overlapping after the last step
    size_t ignoredPairCount() const;
    // Exact box tests the contacts have made so far (a pair whose boxes did not change since
    // its last test is not tested again).
    uint64_t contactBoxTests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace engine
