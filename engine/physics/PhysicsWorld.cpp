// The physics world: membership of colliders and bodies, the sync of moved transforms and
// the step. The Bullet side is BulletWorld, the contacts are ContactTracker.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/IgnoredPairSet.h"
#include "engine/physics/PhysicsProxies.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::BodyProxy;
using detail::ColliderProxy;

struct PhysicsWorld::Impl {
    // The colliders and bodies on one transform.
    struct Node {
        std::vector<ColliderProxy*> colliders;
        std::vector<BodyProxy*> bodies;
    };

    Scene& scene;
    PhysicsWorld& owner;
    const detail::PhysicsSettings settings;
    IgnoredPairSet ignored;
    std::vector<uint32_t> deadIds;  // sorted before use
    size_t deadPairs = 0;
    detail::PairRules rules{scene, ignored};
    detail::BulletWorld bullet{settings, rules};
    detail::ContactTracker contacts{rules};

    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<ColliderProxy>> deadColliders;
    std::vector<std::unique_ptr<BodyProxy>> deadBodies;
    std::unordered_map<Transform*, Node> tracked;
    std::vector<Transform*> moved;
    std::vector<BodyProxy*> rebuild;
    std::vector<detail::ColliderPair> candidates;
    std::vector<ColliderProxy*> below;  // scratch of AddBody

    Impl(Scene& s, PhysicsWorld& w) : scene(s), owner(w) {}

    ~Impl() {
        for (auto& c : colliders) {
            bullet.LeaveBroadphase(*c);
            c->collider->m_proxy = nullptr;
            c->collider->m_world = nullptr;
        }
        for (auto& b : bodies) {
            bullet.LeaveWorld(*b);
            b->rb->m_proxy = nullptr;
            b->rb->m_world = nullptr;
        }
        for (auto& [t, n] : tracked) t->SetTracked(false);
        colliders.clear();
        bodies.clear();
        deadColliders.clear();
        deadBodies.clear();
    }

    // ---- the step ----

    // Forces collected since the last step act for this one step.
    void ApplyForces() {
        for (auto& bp : bodies) {
            BodyProxy& b = *bp;
            Rigidbody& rb = *b.rb;
            if (!b.kinematic && (rb.m_force != Vec3(0.0f) || rb.m_torque != Vec3(0.0f)))
                bullet.ApplyForce(b, rb.m_force, rb.m_torque);
            rb.m_force = Vec3(0.0f);
            rb.m_torque = Vec3(0.0f);
        }
    }

    void IntegrateFreeBodies(float dt) {
        for (auto& bp : bodies)
            if (bp->free) bullet.IntegrateAlone(*bp, dt);
    }

    // Simulated bodies write their pose back; the sync after the step then moves their
    // colliders and recognises the pose as the body's own.
    void WriteBackPoses() {
        for (auto& bp : bodies) {
            BodyProxy& b = *bp;
            if (b.kinematic || !bullet.Active(b)) continue;
            Vec3 position;
            Quat rotation;
            bullet.Pose(b, position, rotation);
            b.transform->SetPositionAndRotation(position, rotation);
            b.writtenPos = b.transform->position();
            b.writtenRot = b.transform->rotation();
            b.written = true;
        }
    }

    void CollectAndReportContacts() {
        bullet.ColliderPairs(candidates);
        contacts.Collect(candidates, bullet.epoch());
        // A box changed from here on (by a callback, or between steps) is tested again.
        bullet.NextEpoch();
        contacts.Report();
    }

    // ---- body rebuilds ----

    // A body's shape is rebuilt once for all the changes of one call (FlushRebuilds).
    void QueueRebuild(BodyProxy& b) {
        if (!b.alive || b.needsRebuild) return;
        b.needsRebuild = true;
        rebuild.push_back(&b);
    }

    void FlushRebuilds() {
        for (BodyProxy* b : rebuild)
            if (b->alive && b->needsRebuild) bullet.RebuildBody(*b);
        rebuild.clear();
    }

    // ---- tracking and sync ----

    void Track(Transform* t, ColliderProxy* c, BodyProxy* b) {
        Node& n = tracked[t];
        if (c) n.colliders.push_back(c);
        if (b) n.bodies.push_back(b);
        t->SetTracked(true);
        // Every tracked transform may move in one step: the step's list never grows mid-race.
        if (moved.capacity() < tracked.size()) moved.reserve(2 * tracked.size());
    }
    void Untrack(Transform* t, ColliderProxy* c, BodyProxy* b) {
        auto it = tracked.find(t);
        if (it == tracked.end()) return;
        if (c) std::erase(it->second.colliders, c);
        if (b) std::erase(it->second.bodies, b);
        if (it->second.colliders.empty() && it->second.bodies.empty()) {
            tracked.erase(it);
            t->SetTracked(false);
        }
    }

    void SyncBody(BodyProxy& b) {
        Vec3 pos = b.transform->position();
        Quat rot = b.transform->rotation();
        if (b.written && pos == b.writtenPos && rot == b.writtenRot) return;  // our own write-back
        b.written = false;
        bullet.Teleport(b, pos, rot);
    }

    void SyncCollider(ColliderProxy& p) {
        bool resized = bullet.UpdateShape(p);
        bullet.ColliderMoved(p);
        if (p.body && p.childIndex >= 0 && !p.body->needsRebuild) {
            if (resized)
                QueueRebuild(*p.body);
            else
                bullet.MoveChild(p);
        }
    }

    void SyncMoved() {
        moved.clear();
        scene.TakeMovedTransforms(moved);
        for (Transform* t : moved) {
            auto it = tracked.find(t);
            if (it == tracked.end()) continue;
            for (BodyProxy* b : it->second.bodies) SyncBody(*b);
            for (ColliderProxy* c : it->second.colliders) SyncCollider(*c);
        }
        FlushRebuilds();
    }

    // Moves entry `i` of a live list to the dead (freed by FreeDead, so a proxy stays valid
    // while contacts are being sent); the last entry takes its place.
    template <class Proxy>
    static void Retire(std::vector<std::unique_ptr<Proxy>>& live, std::vector<std::unique_ptr<Proxy>>& dead,
                       size_t i) {
        dead.push_back(std::move(live[i]));
        live[i] = std::move(live.back());
        live.pop_back();
        if (i < live.size()) live[i]->index = i;
    }

    void FreeDead() {
        if (contacts.dispatching()) return;
        deadColliders.clear();
        deadBodies.clear();
    }

    // ---- membership ----

    BodyProxy* FindBodyFor(const Collider& c) const {
        for (const SceneObject* o = &c.sceneObject(); o; o = o->parentObject())
            for (Rigidbody* rb : o->GetComponents<Rigidbody>())
                if (rb->m_proxy && rb->m_proxy->alive) return rb->m_proxy;
        return nullptr;
    }

    // Gives each collider of `list` to the nearest live body above it. The bodies that lose
    // or gain colliders are rebuilt, except `gaining`: only colliders that go to it move,
    // and its caller builds it.
    void Rehome(const std::vector<ColliderProxy*>& list, BodyProxy* gaining = nullptr) {
        for (ColliderProxy* c : list) {
            BodyProxy* nb = FindBodyFor(*c->collider);
            if (nb == c->body || (gaining && nb != gaining)) continue;
            if (c->body) {
                std::erase(c->body->colliders, c);
                QueueRebuild(*c->body);
            }
            c->body = nb;
            if (nb) {
                nb->colliders.push_back(c);
                if (nb != gaining) QueueRebuild(*nb);
            }
            bullet.Reinsert(*c);
        }
        FlushRebuilds();
    }

    void AddCollider(Collider& c) {
        std::unique_ptr<ColliderProxy> owned = bullet.NewCollider();
        ColliderProxy* p = owned.get();
        p->collider = &c;
        p->transform = &c.transform();
        p->body = FindBodyFor(c);
        p->index = colliders.size();
        colliders.push_back(std::move(owned));
        // A step's pairs and overlaps are rarely more than the colliders: room for that many.
        if (candidates.capacity() < colliders.size()) {
            candidates.reserve(2 * colliders.size());
            contacts.Reserve(2 * colliders.size());
        }
        c.m_proxy = p;
        c.m_world = &owner;
        bullet.UpdateShape(*p);  // at its final place before it enters the broadphase
        bullet.QueueInsert(*p);
        Track(p->transform, p, nullptr);
        if (p->body) {
            p->body->colliders.push_back(p);
            if (!p->trigger()) bullet.RebuildBody(*p->body);
        }
    }

    void RemoveCollider(Collider& c) {
        ColliderProxy* p = c.m_proxy;
        if (!p) return;
        contacts.Forget(p);
        bullet.LeaveBroadphase(*p);
        bullet.CancelInsert(*p);
        p->alive = false;
        if (BodyProxy* b = p->body) {
            std::erase(b->colliders, p);
            if (p->childIndex >= 0 && b->alive) bullet.RebuildBody(*b);
        }
        Untrack(p->transform, p, nullptr);
        c.m_proxy = nullptr;
        c.m_world = nullptr;
        Retire(colliders, deadColliders, p->index);
        FreeDead();
    }

    void ColliderChanged(Collider& c) {
        ColliderProxy* p = c.m_proxy;
        if (!p) return;
        bullet.UpdateShape(*p);
        bullet.Reinsert(*p);
        if (p->body) bullet.RebuildBody(*p->body);
    }

    // The colliders in the world on `o` and below it, depth first, each object's in the
    // order of its components. Only tracked transforms can hold any, so the walk looks at
    // no component of an object without one.
    void CollidersBelow(const SceneObject& o, std::vector<ColliderProxy*>& out) const {
        const Transform& t = o.transform();
        if (o.activeInHierarchy() && t.tracked())
            if (auto it = tracked.find(const_cast<Transform*>(&t));
                it != tracked.end() && !it->second.colliders.empty())
                for (auto& component : o.components())
                    for (ColliderProxy* p : it->second.colliders)
                        if (static_cast<Component*>(p->collider) == component.get()) out.push_back(p);
        for (Transform* child : t.children()) CollidersBelow(child->sceneObject(), out);
    }

    void AddBody(Rigidbody& rb) {
        std::unique_ptr<BodyProxy> owned = bullet.NewBody(rb.mass());
        BodyProxy* b = owned.get();
        b->rb = &rb;
        b->transform = &rb.transform();
        b->index = bodies.size();
        bodies.push_back(std::move(owned));
        rb.m_proxy = b;
        rb.m_world = &owner;
        b->transform->localToWorldMatrix();
        Track(b->transform, nullptr, b);
        // Colliders below this body that are in the world may now belong to it.
        below.clear();
        CollidersBelow(rb.sceneObject(), below);
        Rehome(below, b);
        bullet.RebuildBody(*b);
        if (!b->kinematic) {
            bullet.SetLinearVelocity(*b, rb.m_velocity);
            bullet.SetAngularVelocity(*b, rb.m_angularVelocity);
        }
    }

    void RemoveBody(Rigidbody& rb) {
        BodyProxy* b = rb.m_proxy;
        if (!b) return;
        rb.m_velocity = bullet.LinearVelocity(*b);
        rb.m_angularVelocity = bullet.AngularVelocity(*b);
        bullet.LeaveWorld(*b);
        b->alive = false;
        rb.m_proxy = nullptr;
        rb.m_world = nullptr;
        // Its colliders go to the nearest body above them, or become static.
        Rehome(std::vector<ColliderProxy*>(b->colliders));
        Untrack(b->transform, nullptr, b);
        Retire(bodies, deadBodies, b->index);
        FreeDead();
    }

    void BodyChanged(BodyProxy& p) {
        Vec3 v = bullet.LinearVelocity(p), av = bullet.AngularVelocity(p);
        bool wasKinematic = p.kinematic;
        bullet.RebuildBody(p);
        // Pairs depend on the kinematic switch: let the body's colliders pair again.
        if (wasKinematic != p.kinematic) {
            for (ColliderProxy* c : std::vector<ColliderProxy*>(p.colliders)) bullet.Reinsert(*c);
        }
        if (!p.kinematic && !wasKinematic) {
            bullet.SetLinearVelocity(p, v);
            bullet.SetAngularVelocity(p, av);
        }
    }

    // ---- ignored pairs ----

    void PurgeIgnored() {
        std::sort(deadIds.begin(), deadIds.end());
        auto dead = [this](uint32_t id) { return std::binary_search(deadIds.begin(), deadIds.end(), id); };
        ignored.EraseIf([&](uint32_t a, uint32_t b) { return dead(a) || dead(b); });
        deadIds.clear();
        deadPairs = 0;
    }
};

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Scene& scene) : m(std::make_unique<Impl>(scene, *this)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::PhysicsStep(float dt) {
    Impl& w = *m;
    w.SyncMoved();
    w.bullet.FlushInserts(w.colliders.size());
    w.ApplyForces();
    w.IntegrateFreeBodies(dt);
    w.bullet.Step(dt);
    w.WriteBackPoses();
    w.SyncMoved();
    w.CollectAndReportContacts();
    w.FreeDead();
}

void PhysicsWorld::EndOfFrame() {
    m->FreeDead();
    if (m->deadPairs > m->settings.purgeDeadPairs && m->deadPairs * 2 > m->ignored.size()) m->PurgeIgnored();
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.m_proxy) return;
    m->AddCollider(c);
}
void PhysicsWorld::RemoveCollider(Collider& c) {
    if (c.m_world == this) m->RemoveCollider(c);
}
void PhysicsWorld::ColliderChanged(Collider& c) {
    if (c.m_world == this) m->ColliderChanged(c);
}
void PhysicsWorld::AddBody(Rigidbody& b) {
    if (b.m_proxy) return;
    m->AddBody(b);
}
void PhysicsWorld::RemoveBody(Rigidbody& b) {
    if (b.m_world == this) m->RemoveBody(b);
}
void PhysicsWorld::BodyChanged(Rigidbody& b) {
    if (b.m_world == this) m->BodyChanged(*b.m_proxy);
}
Rigidbody* PhysicsWorld::BodyOf(const Collider& c) const {
    return c.m_proxy && c.m_proxy->body ? c.m_proxy->body->rb : nullptr;
}

Vec3 PhysicsWorld::LinearVelocity(const Rigidbody& b) const {
    return b.m_proxy ? m->bullet.LinearVelocity(*b.m_proxy) : b.m_velocity;
}
Vec3 PhysicsWorld::AngularVelocity(const Rigidbody& b) const {
    return b.m_proxy ? m->bullet.AngularVelocity(*b.m_proxy) : b.m_angularVelocity;
}
void PhysicsWorld::SetLinearVelocity(Rigidbody& b, Vec3 v) {
    if (!b.m_proxy || b.m_proxy->kinematic) return;
    m->bullet.SetLinearVelocity(*b.m_proxy, v);
    if (v != Vec3(0.0f)) m->bullet.Activate(*b.m_proxy);
}
void PhysicsWorld::SetAngularVelocity(Rigidbody& b, Vec3 w) {
    if (!b.m_proxy || b.m_proxy->kinematic) return;
    m->bullet.SetAngularVelocity(*b.m_proxy, w);
    if (w != Vec3(0.0f)) m->bullet.Activate(*b.m_proxy);
}
void PhysicsWorld::Wake(Rigidbody& b) {
    if (b.m_proxy && !b.m_proxy->kinematic) m->bullet.Activate(*b.m_proxy);
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    bool changed = ignore ? m->ignored.Insert(a.m_physicsId, b.m_physicsId)
                          : m->ignored.Erase(a.m_physicsId, b.m_physicsId);
    if (!changed) return;
    if (ignore) {
        ++a.m_ignoredPairs;
        if (&a != &b) ++b.m_ignoredPairs;
    } else {
        if (a.m_ignoredPairs) --a.m_ignoredPairs;
        if (&a != &b && b.m_ignoredPairs) --b.m_ignoredPairs;
    }
    // Pairs exist only where a rigid body is involved; static pairs never form.
    ColliderProxy* pa = a.m_world == this ? a.m_proxy : nullptr;
    ColliderProxy* pb = b.m_world == this ? b.m_proxy : nullptr;
    if (pa && pb && (pa->body || pb->body)) m->bullet.RefreshPairs(*pa, *pb);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    return m->ignored.Contains(a.m_physicsId, b.m_physicsId) || a.SharesIgnoreGroup(b);
}

void PhysicsWorld::IgnoreCollisionsWithin(std::span<Collider* const> set) {
    static uint32_t nextGroup = 0;
    const uint32_t group = ++nextGroup;  // ascending, so appending keeps each list sorted
    bool inWorld = false;
    for (Collider* c : set) {
        if (!c || (!c->m_ignoreGroups.empty() && c->m_ignoreGroups.back() == group)) continue;
        c->m_ignoreGroups.push_back(group);
        inWorld = inWorld || c->m_world == this;
    }
    // Pairs that already formed between members go now (one pass over the pair cache).
    if (inWorld) m->bullet.DropDisallowedPairs();
}

void PhysicsWorld::ForgetCollider(Collider& c) {
    if (c.m_ignoredPairs == 0) return;
    m->deadIds.push_back(c.m_physicsId);
    m->deadPairs += c.m_ignoredPairs;
    c.m_ignoredPairs = 0;
}

Vec3 PhysicsWorld::gravity() const {
    return m->bullet.gravity();
}

size_t PhysicsWorld::colliderCount() const {
    return m->colliders.size();
}
size_t PhysicsWorld::bodyCount() const {
    return m->bodies.size();
}
size_t PhysicsWorld::overlapCount() const {
    return m->contacts.overlapCount();
}
uint64_t PhysicsWorld::contactBoxTests() const {
    return m->contacts.boxTests();
}
size_t PhysicsWorld::ignoredPairCount() const {
    return m->ignored.size();
}

}  // namespace engine
