#pragma once
// What the physics world keeps for each collider and rigid body, and the rules that decide
// which pairs of them meet (engine/physics only). The Bullet objects of a proxy are added
// by the Bullet world (BulletWorld.cpp), so nothing here names a Bullet type.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/IgnoredPairSet.h"
#include "engine/physics/OrientedBox.h"

namespace engine {

class Rigidbody;
class Transform;

namespace detail {

struct BodyProxy;

struct ColliderProxy {
    virtual ~ColliderProxy() = default;

    Collider* collider = nullptr;
    Transform* transform = nullptr;
    BodyProxy* body = nullptr;  // the rigid body it belongs to
    OrientedBox box;
    uint64_t boxEpoch = 0;  // the epoch its box last changed in (BulletWorld::epoch)
    bool inWorld = false;
    bool pending = false;  // waiting to enter the broadphase with the next batch
    size_t pendingIndex = 0;
    bool alive = true;
    int childIndex = -1;  // in the body's compound shape (solid colliders only)
    size_t index = 0;     // in the world's collider list
    bool trigger() const { return collider->isTrigger(); }
    uint64_t order() const { return collider->order(); }
};

struct BodyProxy {
    virtual ~BodyProxy() = default;

    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    std::vector<ColliderProxy*> colliders;
    int solid = 0;
    bool kinematic = false;
    bool free = false;  // simulated without any solid collider: stepped outside Bullet's world
    bool inWorld = false;
    bool alive = true;
    bool needsRebuild = false;
    bool written = false;  // pose written back by the last step
    Vec3 writtenPos{0.0f};
    Quat writtenRot{1, 0, 0, 0};
    size_t index = 0;
};

// Ignored pairs are decided when a pair forms (the broadphase's filter) and whenever the
// ignore switch changes. Layers are looked at on every step, as the layer table and an
// object's layer can change at any time without telling anyone.
class PairRules {
public:
    PairRules(const Scene& scene, const IgnoredPairSet& ignored) : m_scene(scene), m_ignored(ignored) {}

    bool Allow(const ColliderProxy& a, const ColliderProxy& b, bool layersToo) const {
        if (!m_ignored.empty() && m_ignored.Contains(a.collider->m_physicsId, b.collider->m_physicsId))
            return false;
        if (a.collider->SharesIgnoreGroup(*b.collider)) return false;
        return !layersToo || m_scene.engine().layers().Collides(a.collider->sceneObject().layer(),
                                                                b.collider->sceneObject().layer());
    }

    // Two colliders report contacts when one is a trigger, one belongs to a rigid body,
    // they do not belong to the same body, their layers collide and the pair is not ignored.
    bool Reports(const ColliderProxy& a, const ColliderProxy& b, bool layersToo) const {
        if (!a.trigger() && !b.trigger()) return false;
        if (!a.body && !b.body) return false;
        if (a.body == b.body) return false;
        return Allow(a, b, layersToo);
    }

    // Collision response between two bodies: neither both kinematic, both with a solid
    // collider, and a solid pair of theirs allowed.
    bool BodiesCollide(const BodyProxy& a, const BodyProxy& b, bool layersToo) const {
        if ((a.kinematic && b.kinematic) || !a.solid || !b.solid) return false;
        for (const ColliderProxy* c : b.colliders)
            if (!c->trigger() && SolidPairAllowed(a, *c, layersToo)) return true;
        return false;
    }

    // Collision response between a simulated body and a static solid collider.
    bool BodyMeetsStatic(const BodyProxy& b, const ColliderProxy& c, bool layersToo) const {
        if (c.body || c.trigger() || b.kinematic || !b.solid) return false;
        return SolidPairAllowed(b, c, layersToo);
    }

private:
    bool SolidPairAllowed(const BodyProxy& body, const ColliderProxy& other, bool layersToo) const {
        for (const ColliderProxy* c : body.colliders)
            if (!c->trigger() && Allow(*c, other, layersToo)) return true;
        return false;
    }

    const Scene& m_scene;
    const IgnoredPairSet& m_ignored;
};

}  // namespace detail
}  // namespace engine
