#pragma once
#include <span>
// A rigid body: simulated (falls, spins, takes forces) unless kinematic.
// Works with or without a collider on its object.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Collider;
namespace detail {
struct BodyProxy;
}

class PhysicsWorld;

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return m_mass; }
    void SetMass(float m);
    bool useGravity() const { return m_useGravity; }
    void SetUseGravity(bool g);
    bool isKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool k);

    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 w);

    // A force applied over the next physics step, at a world position (so off-centre
    // forces also spin the body).
    void AddForceAtPosition(Vec3 force, Vec3 position);
    void AddForce(Vec3 force);
    // What the next physics step will apply (forces since the last step, and their torque
    // about the body's position).
    Vec3 accumulatedForce() const { return m_force; }
    Vec3 accumulatedTorque() const { return m_torque; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<Rigidbody>& t);

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_world = nullptr;  // set while in a world
    detail::BodyProxy* m_proxy = nullptr;
    float m_mass = 1.0f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    // Kept here until the physics world takes the body over.
    Vec3 m_velocity{0.0f}, m_angularVelocity{0.0f};
    Vec3 m_force{0.0f}, m_torque{0.0f};
};

// Scene-wide physics calls.
struct Physics {
    // Contacts and collisions between `a` and `b` stop (or, with ignore false, come back).
    // Kept until one of the two colliders is destroyed; both must be in the same scene.
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(Collider* a, Collider* b);
    // Every pair within `colliders` is ignored, as if IgnoreCollision were called for each,
    // in time and memory proportional to the number of colliders. It combines with single
    // pairs: a pair is ignored while it is ignored singly or shares a set; un-ignoring it
    // singly leaves the set as it is. All colliders must be in one scene (nulls are skipped).
    static void IgnoreCollisionsWithin(std::span<Collider* const> colliders);
    static Vec3 gravity();
};

}  // namespace engine
