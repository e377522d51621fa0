#pragma once
// The physics world's Bullet side (engine/physics only): the collision objects of colliders
// and the rigid bodies, the broadphase with its filter and batches, the dispatcher and the
// dynamics world. Bullet's types stay in BulletWorld.cpp; the callers hand in proxies.
//
// Every collider has one collision object of its own (a box at the collider's world pose).
// For a collider without a rigid body that object is also the static obstacle simulated
// bodies bounce off. A rigid body is a Bullet rigid body whose compound shape holds the
// solid colliders that belong to it; the collision objects of its colliders follow it and
// are used for contacts only. Contacts are found from the broadphase's pairs with an exact
// oriented-box test, so Bullet's narrowphase runs only for pairs that need a response.
//
// The broadphase keeps the colliders without a rigid body in a grid beside its trees
// (GridBroadphase.cpp). Static and moved-by-transform collision objects are kept asleep: the
// per-step passes of Bullet skip them, and they are updated only when their transform is
// reported moved.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsProxies.h"
#include "engine/physics/PhysicsSettings.h"

namespace engine::detail {

// Two colliders whose collision objects the broadphase paired, and the pair's memo of its last
// box test (kept with the broadphase's pair: 0, or the test's epoch times two plus the answer).
struct ColliderPair {
    ColliderProxy* a;
    ColliderProxy* b;
    void** memo;
};

class BulletWorld {
public:
    BulletWorld(const PhysicsSettings& settings, const PairRules& rules);
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // New proxies with their Bullet objects; the body has the settings' drag and sleep speeds.
    std::unique_ptr<ColliderProxy> NewCollider();
    std::unique_ptr<BodyProxy> NewBody(float mass);

    // ---- collider objects ----

    // Refreshes the collider's box, shape and pose from its transform; true when the box
    // size changed.
    bool UpdateShape(ColliderProxy& p);
    // Enters the broadphase with the next batch (FlushInserts), or leaves that batch.
    void QueueInsert(ColliderProxy& p);
    void CancelInsert(ColliderProxy& p);
    // The queued colliders enter the broadphase; `colliderCount` is the world's size.
    void FlushInserts(size_t colliderCount);
    // Leaves and enters the broadphase again, so its pairs form anew (static or a body's,
    // trigger or solid decide its flags). A queued collider waits for its batch.
    void Reinsert(ColliderProxy& p);
    void LeaveBroadphase(ColliderProxy& p);
    // After UpdateShape of a collider in the broadphase: its bounding box follows.
    void ColliderMoved(ColliderProxy& p);
    // A solid collider of a body moved without resizing: its place in the compound follows.
    void MoveChild(ColliderProxy& p);

    // ---- bodies ----

    // Builds the body's compound shape from its colliders (sorted by creation order), its
    // mass, flags and gravity, and places it at its transform; a simulated body without
    // solid colliders is left out of the dynamics world (free).
    void RebuildBody(BodyProxy& proxy);
    void LeaveWorld(BodyProxy& b);
    // Game code moved the body's transform: the body jumps there.
    void Teleport(BodyProxy& proxy, Vec3 position, Quat rotation);
    void ApplyForce(BodyProxy& b, Vec3 force, Vec3 torque);
    // One step of a free body, outside the dynamics world.
    void IntegrateAlone(BodyProxy& b, float dt);
    // Steps the dynamics world (when it has bodies).
    void Step(float dt);
    bool Active(const BodyProxy& b) const;
    void Pose(const BodyProxy& b, Vec3& position, Quat& rotation) const;
    Vec3 LinearVelocity(const BodyProxy& b) const;
    Vec3 AngularVelocity(const BodyProxy& b) const;
    void SetLinearVelocity(BodyProxy& b, Vec3 v);
    void SetAngularVelocity(BodyProxy& b, Vec3 w);
    void Activate(BodyProxy& b);

    // ---- pairs ----

    // The ignore switch of two colliders changed: their pairs (and their bodies') are
    // added or dropped to match.
    void RefreshPairs(ColliderProxy& a, ColliderProxy& b);
    // Drops every formed pair that may no longer form (after a set of colliders was ignored).
    void DropDisallowedPairs();
    // The formed pairs between two collider objects, into `out` (cleared first).
    void ColliderPairs(std::vector<ColliderPair>& out) const;
    // The epoch of box changes: UpdateShape marks a collider's box with it. The contacts of
    // a step are collected at one epoch, and the next begins right after.
    uint64_t epoch() const;
    void NextEpoch();

    Vec3 gravity() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace engine::detail
