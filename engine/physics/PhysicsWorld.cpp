// The physics world on Bullet.
//
// Every collider has one collision object of its own (a box at the collider's world pose).
// For a collider without a rigid body that object is also the static obstacle simulated
// bodies bounce off. A rigid body is a Bullet rigid body whose compound shape holds the
// solid colliders that belong to it; the collision objects of its colliders follow it and
// are used for contacts only. Contacts are found from the broadphase's pairs with an exact
// oriented-box test, so Bullet's narrowphase runs only for pairs that need a response.
//
// Static and moved-by-transform collision objects are kept asleep: the per-step passes of
// Bullet skip them, and they are updated only when their transform is reported moved.
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/IgnoredPairSet.h"
#include "engine/physics/OrientedBox.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;
constexpr float kMinMass = 1e-6f;

btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// Bullet's dynamics world walks every collision object several times a step (bounding
// boxes, islands, kinematic state). Here the static and moved-by-transform objects are
// updated by the physics world itself when they move, so those passes only need to look
// at the rigid bodies.
class BodyWorld final : public btDiscreteDynamicsWorld {
public:
    class Islands final : public btSimulationIslandManager {
    public:
        explicit Islands(BodyWorld& w) : m_world(w) {}
        void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
            int index = 0;
            auto& bodies = m_world.m_nonStaticRigidBodies;
            for (int i = 0; i < bodies.size(); ++i) {
                btRigidBody* o = bodies[i];
                if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
                o->setCompanionId(-1);
                o->setHitFraction(1.0f);
            }
            initUnionFind(index);
            findUnions(dispatcher, colWorld);
        }
        void storeIslandActivationState(btCollisionWorld*) override {
            int index = 0;
            auto& bodies = m_world.m_nonStaticRigidBodies;
            for (int i = 0; i < bodies.size(); ++i) {
                btRigidBody* o = bodies[i];
                if (!o->isStaticOrKinematicObject()) {
                    getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                    o->setIslandTag(getUnionFind().find(index));
                    o->setCompanionId(-1);
                    ++index;
                } else {
                    o->setIslandTag(-1);
                    o->setCompanionId(-2);
                }
            }
        }

    private:
        BodyWorld& m_world;
    };

    BodyWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = new (btAlignedAlloc(sizeof(Islands), 16)) Islands(*this);
    }

    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isActive()) updateSingleAabb(body);
        }
    }

protected:
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
        }
    }
};

}  // namespace

namespace detail {

struct BodyProxy;

struct ColliderProxy {
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    BodyProxy* body = nullptr;  // the rigid body it belongs to
    btCollisionObject object;
    std::unique_ptr<btBoxShape> shape;
    OrientedBox box;
    Vec3 shapeHalf{-1.0f};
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
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btBoxShape>> childShapes;
    btEmptyShape empty;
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

}  // namespace detail

using detail::BodyProxy;
using detail::ColliderProxy;

struct PhysicsWorld::Impl {
    struct Filter : btOverlapFilterCallback {
        Impl* w = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return w->Pairs(static_cast<btCollisionObject*>(p0->m_clientObject),
                            static_cast<btCollisionObject*>(p1->m_clientObject));
        }
    };

    struct Dispatcher : btCollisionDispatcher {
        Impl* w = nullptr;
        explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
            setNearCallback(&Near);
        }
        // A response pair whose layers stop colliding drops its contact points at once.
        static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
            auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (o0->getUserIndex() == kColliderObject && o1->getUserIndex() == kColliderObject) return;
            if (!static_cast<Dispatcher&>(d).w->Pairs(o0, o1, true)) {
                if (pair.m_algorithm) {
                    pair.m_algorithm->~btCollisionAlgorithm();
                    d.freeCollisionAlgorithm(pair.m_algorithm);
                    pair.m_algorithm = nullptr;
                }
                return;
            }
            btCollisionDispatcher::defaultNearCallback(pair, d, info);
        }
        // Pairs of collider objects are for contacts only (tested in CollectOverlaps); the
        // narrowphase runs for pairs with a rigid body, which the filter already vetted.
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            if (a->getUserIndex() == kColliderObject && b->getUserIndex() == kColliderObject) return false;
            return a->isActive() || b->isActive();
        }
    };

    struct Overlap {
        uint64_t ka, kb;  // creation order of the two colliders, ka < kb
        ColliderProxy* a;
        ColliderProxy* b;
        bool operator<(const Overlap& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
        bool operator==(const Overlap& o) const { return ka == o.ka && kb == o.kb; }
    };
    enum class Event : uint8_t { Begin, Stay, End };
    struct Pending {
        Event event;
        ColliderProxy* a;
        ColliderProxy* b;
    };
    struct Node {
        std::vector<ColliderProxy*> colliders;
        std::vector<BodyProxy*> bodies;
    };

    Scene& scene;
    Filter filter;
    btDefaultCollisionConfiguration config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btHashedOverlappingPairCache> pairCache;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<BodyWorld> world;

    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<ColliderProxy>> deadColliders;
    std::vector<std::unique_ptr<BodyProxy>> deadBodies;
    std::unordered_map<Transform*, Node> tracked;
    std::vector<Transform*> moved;
    std::vector<BodyProxy*> rebuild;
    std::vector<ColliderProxy*> pendingInsert;

    std::vector<Overlap> previous, current;
    std::vector<Pending> pending;
    std::vector<Component*> receivers;
    bool dispatching = false;

    IgnoredPairSet ignored;
    std::vector<uint32_t> deadIds;  // sorted before use
    size_t deadPairs = 0;

    explicit Impl(Scene& s) : scene(s) {
        filter.w = this;
        dispatcher = std::make_unique<Dispatcher>(&config);
        dispatcher->w = this;
        pairCache = std::make_unique<btHashedOverlappingPairCache>();
        pairCache->setOverlapFilterCallback(&filter);
        broadphase = std::make_unique<btDbvtBroadphase>(pairCache.get());
        world = std::make_unique<BodyWorld>(dispatcher.get(), broadphase.get(), &solver, &config);
        world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world->setForceUpdateAllAabbs(false);
        broadphase->m_fupdates = 0;
    }

    ~Impl() {
        for (auto& c : colliders) {
            if (c->inWorld) world->removeCollisionObject(&c->object);
            c->collider->m_proxy = nullptr;
            c->collider->m_world = nullptr;
        }
        for (auto& b : bodies) {
            if (b->inWorld) world->removeRigidBody(b->body.get());
            b->rb->m_proxy = nullptr;
            b->rb->m_world = nullptr;
        }
        for (auto& [t, n] : tracked) t->SetTracked(false);
        colliders.clear();
        bodies.clear();
        deadColliders.clear();
        deadBodies.clear();
        world.reset();
    }

    const Layers& layers() const { return scene.engine().layers(); }

    // ---- rules ----

    // Ignored pairs are decided when a pair forms (the overlap filter) and whenever the
    // ignore switch changes. Layers are looked at on every step, as the layer table and an
    // object's layer can change at any time without telling anyone.
    bool Allow(const ColliderProxy& a, const ColliderProxy& b, bool layersToo) const {
        if (!ignored.empty() && ignored.Contains(a.collider->m_physicsId, b.collider->m_physicsId))
            return false;
        if (a.collider->SharesIgnoreGroup(*b.collider)) return false;
        return !layersToo ||
               layers().Collides(a.collider->sceneObject().layer(), b.collider->sceneObject().layer());
    }

    // Two colliders report contacts when one is a trigger, one belongs to a rigid body,
    // they do not belong to the same body, their layers collide and the pair is not ignored.
    bool Reports(const ColliderProxy& a, const ColliderProxy& b, bool layersToo) const {
        if (!a.trigger() && !b.trigger()) return false;
        if (!a.body && !b.body) return false;
        if (a.body == b.body) return false;
        return Allow(a, b, layersToo);
    }

    bool SolidPairAllowed(const BodyProxy& body, const ColliderProxy& other, bool layersToo) const {
        for (ColliderProxy* c : body.colliders)
            if (!c->trigger() && Allow(*c, other, layersToo)) return true;
        return false;
    }

    // Whether two collision objects may form a pair: contacts between collider objects,
    // collision response between a rigid body and a body or a static solid collider.
    bool Pairs(const btCollisionObject* o0, const btCollisionObject* o1, bool layersToo = false) const {
        int k0 = o0->getUserIndex(), k1 = o1->getUserIndex();
        if (k0 == kColliderObject && k1 == kColliderObject)
            return Reports(*static_cast<ColliderProxy*>(o0->getUserPointer()),
                           *static_cast<ColliderProxy*>(o1->getUserPointer()), layersToo);
        if (k0 == kBodyObject && k1 == kBodyObject) {
            auto* a = static_cast<BodyProxy*>(o0->getUserPointer());
            auto* b = static_cast<BodyProxy*>(o1->getUserPointer());
            if ((a->kinematic && b->kinematic) || !a->solid || !b->solid) return false;
            for (ColliderProxy* c : b->colliders)
                if (!c->trigger() && SolidPairAllowed(*a, *c, layersToo)) return true;
            return false;
        }
        if (k0 == kColliderObject) std::swap(o0, o1);
        auto* b = static_cast<BodyProxy*>(o0->getUserPointer());
        auto* c = static_cast<ColliderProxy*>(o1->getUserPointer());
        if (c->body || c->trigger() || b->kinematic || !b->solid) return false;
        return SolidPairAllowed(*b, *c, layersToo);
    }

    // ---- shapes and poses ----

    BodyProxy* FindBodyFor(const Collider& c) const {
        for (const SceneObject* o = &c.sceneObject(); o; o = o->parentObject())
            for (Rigidbody* rb : o->GetComponents<Rigidbody>())
                if (rb->m_proxy && rb->m_proxy->alive) return rb->m_proxy;
        return nullptr;
    }

    static void ComputeBox(ColliderProxy& p) {
        const Transform& t = *p.transform;
        const Mat4& m = t.localToWorldMatrix();
        Quat rot = t.rotation();
        Vec3 center(0.0f), size(1.0f);
        if (auto* box = dynamic_cast<BoxCollider*>(p.collider)) {
            center = box->center();
            size = box->size();
        } else {
            Bounds b = p.collider->bounds();
            p.box.center = b.center;
            p.box.half = b.extents;
            p.box.axis[0] = Vec3(1, 0, 0);
            p.box.axis[1] = Vec3(0, 1, 0);
            p.box.axis[2] = Vec3(0, 0, 1);
            return;
        }
        Vec3 scale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
        p.box.center = Vec3(m * Vec4(center, 1.0f));
        p.box.half = glm::abs(size) * 0.5f * scale;
        p.box.axis[0] = rot * Vec3(1, 0, 0);
        p.box.axis[1] = rot * Vec3(0, 1, 0);
        p.box.axis[2] = rot * Vec3(0, 0, 1);
    }

    static btTransform BoxPose(const ColliderProxy& p) {
        btMatrix3x3 basis(p.box.axis[0].x, p.box.axis[1].x, p.box.axis[2].x,  //
                          p.box.axis[0].y, p.box.axis[1].y, p.box.axis[2].y,  //
                          p.box.axis[0].z, p.box.axis[1].z, p.box.axis[2].z);
        return btTransform(basis, ToBt(p.box.center));
    }

    static btTransform BodyPose(const Transform& t) {
        return btTransform(ToBt(glm::normalize(t.rotation())), ToBt(t.position()));
    }

    // Refreshes the collider's box, shape and pose; true when the box size changed.
    bool UpdateColliderShape(ColliderProxy& p) {
        ComputeBox(p);
        bool resized = p.box.half != p.shapeHalf;
        if (resized) {
            p.shapeHalf = p.box.half;
            p.shape = std::make_unique<btBoxShape>(ToBt(p.box.half));
            p.object.setCollisionShape(p.shape.get());
        }
        p.object.setWorldTransform(BoxPose(p));
        return resized;
    }

    void SetColliderFlags(ColliderProxy& p) {
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (p.trigger() || p.body) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        p.object.setCollisionFlags(flags);
        p.object.forceActivationState(ISLAND_SLEEPING);
    }

    // New colliders enter the broadphase in batches at the start of the next step (contacts
    // are only looked at in steps). A batch goes in shuffled, in an order fixed by the
    // colliders' creation order: inserting a grid of cells in reading order one at a time
    // would build a degenerate tree and cost quadratic time.
    void InsertCollider(ColliderProxy& p) {
        if (p.pending) return;
        p.pending = true;
        p.pendingIndex = pendingInsert.size();
        pendingInsert.push_back(&p);
    }

    void FlushInserts() {
        if (pendingInsert.empty()) return;
        auto mix = [](uint64_t x) {
            x += 0x9e3779b97f4a7c15ull;
            x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
            x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
            return x ^ (x >> 31);
        };
        std::sort(pendingInsert.begin(), pendingInsert.end(),
                  [&](ColliderProxy* a, ColliderProxy* b) { return mix(a->order()) < mix(b->order()); });
        for (ColliderProxy* p : pendingInsert) {
            p->pending = false;
            SetColliderFlags(*p);
            world->addCollisionObject(&p->object, btBroadphaseProxy::StaticFilter,
                                      btBroadphaseProxy::AllFilter);
            p->object.forceActivationState(ISLAND_SLEEPING);
            p->inWorld = true;
        }
        // A large batch relative to the world (a level loaded): rebuild the trees once.
        if (pendingInsert.size() >= 64 && pendingInsert.size() * 8 >= colliders.size())
            broadphase->optimize();
        pendingInsert.clear();
    }

    void ReinsertCollider(ColliderProxy& p) {
        if (p.pending) return;  // its flags are set when the batch goes in
        if (p.inWorld) world->removeCollisionObject(&p.object);
        p.inWorld = false;
        SetColliderFlags(p);
        world->addCollisionObject(&p.object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
        p.object.forceActivationState(ISLAND_SLEEPING);
        p.inWorld = true;
    }

    void RebuildBody(BodyProxy& b) {
        b.needsRebuild = false;
        if (b.inWorld) world->removeRigidBody(b.body.get());
        b.inWorld = false;
        std::sort(b.colliders.begin(), b.colliders.end(),
                  [](ColliderProxy* x, ColliderProxy* y) { return x->order() < y->order(); });
        btTransform inv = BodyPose(*b.transform).inverse();
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.colliders.size()));
        std::vector<std::unique_ptr<btBoxShape>> shapes;
        b.solid = 0;
        for (ColliderProxy* c : b.colliders) {
            c->childIndex = -1;
            if (c->trigger()) continue;
            shapes.push_back(std::make_unique<btBoxShape>(ToBt(c->box.half)));
            c->childIndex = compound->getNumChildShapes();
            compound->addChildShape(inv * BoxPose(*c), shapes.back().get());
            ++b.solid;
        }
        Rigidbody& rb = *b.rb;
        b.kinematic = rb.isKinematic();
        btCollisionShape* shape = b.solid ? static_cast<btCollisionShape*>(compound.get()) : &b.empty;
        b.body->setCollisionShape(shape);
        b.compound = std::move(compound);
        b.childShapes = std::move(shapes);
        if (b.kinematic) {
            b.body->setMassProps(0.0f, btVector3(0, 0, 0));
            b.body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            b.body->forceActivationState(DISABLE_DEACTIVATION);
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
        } else {
            float mass = std::max(rb.mass(), kMinMass);
            btVector3 inertia;
            if (b.solid) {
                b.compound->calculateLocalInertia(mass, inertia);
            } else {
                // No collider: the inertia of a unit cube of the body's mass.
                inertia = btVector3(1, 1, 1) * (mass / 6.0f);
            }
            b.body->setCollisionFlags(0);
            b.body->setMassProps(mass, inertia);
            b.body->forceActivationState(ACTIVE_TAG);
        }
        int flags = b.body->getFlags();
        if (rb.useGravity() || b.kinematic)
            flags &= ~BT_DISABLE_WORLD_GRAVITY;
        else
            flags |= BT_DISABLE_WORLD_GRAVITY;
        b.body->setFlags(flags);
        b.body->setGravity(rb.useGravity() && !b.kinematic ? world->getGravity() : btVector3(0, 0, 0));
        b.body->updateInertiaTensor();
        btTransform pose = BodyPose(*b.transform);
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.written = false;
        // A simulated body with nothing to collide with needs neither the broadphase nor the
        // solver: it is integrated on its own each step.
        b.free = !b.kinematic && b.solid == 0;
        if (!b.free) {
            world->addRigidBody(b.body.get());
            b.inWorld = true;
        }
        if (!b.kinematic) b.body->activate(true);
    }

    // ---- tracking ----

    void Track(Transform* t, ColliderProxy* c, BodyProxy* b) {
        Node& n = tracked[t];
        if (c) n.colliders.push_back(c);
        if (b) n.bodies.push_back(b);
        t->SetTracked(true);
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
        btTransform pose(ToBt(glm::normalize(rot)), ToBt(pos));
        b.body->setWorldTransform(pose);
        if (!b.kinematic) {
            // Teleported by game code: keep the velocity, skip the motion in between.
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate(true);
        }
        if (b.inWorld) world->updateSingleAabb(b.body.get());
    }

    void SyncCollider(ColliderProxy& p) {
        bool resized = UpdateColliderShape(p);
        if (p.inWorld) world->updateSingleAabb(&p.object);
        if (p.body && p.childIndex >= 0 && !p.body->needsRebuild) {
            if (resized) {
                p.body->needsRebuild = true;
                rebuild.push_back(p.body);
            } else {
                btTransform local = BodyPose(*p.body->transform).inverse() * BoxPose(p);
                p.body->compound->updateChildTransform(p.childIndex, local, true);
                if (p.body->inWorld) world->updateSingleAabb(p.body->body.get());
            }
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
        for (BodyProxy* b : rebuild)
            if (b->alive && b->needsRebuild) RebuildBody(*b);
        rebuild.clear();
    }

    // ---- contacts ----

    void CollectOverlaps() {
        current.clear();
        btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            if (o0->getUserIndex() != kColliderObject || o1->getUserIndex() != kColliderObject) continue;
            auto* a = static_cast<ColliderProxy*>(o0->getUserPointer());
            auto* b = static_cast<ColliderProxy*>(o1->getUserPointer());
            if (!Reports(*a, *b, true) || !a->box.Overlaps(b->box)) continue;
            if (b->order() < a->order()) std::swap(a, b);
            current.push_back({a->order(), b->order(), a, b});
        }
        std::sort(current.begin(), current.end());
    }

    void Send(Event e, ColliderProxy& self, ColliderProxy& other) {
        SceneObject* objects[2] = {&self.collider->sceneObject(), nullptr};
        if (self.body && &self.body->rb->sceneObject() != objects[0])
            objects[1] = &self.body->rb->sceneObject();
        Collider& otherCollider = *other.collider;
        for (SceneObject* o : objects) {
            if (!o) continue;
            receivers.clear();
            for (auto& c : o->components()) receivers.push_back(c.get());
            for (Component* c : receivers) {
                if (!self.alive || !other.alive) return;
                if (c->destroyed()) continue;
                switch (e) {
                    case Event::Begin:
                        c->OnContactBegin(otherCollider);
                        break;
                    case Event::Stay:
                        c->OnContactStay(otherCollider);
                        break;
                    case Event::End:
                        c->OnContactEnd(otherCollider);
                        break;
                }
            }
        }
    }

    void ReportContacts() {
        pending.clear();
        size_t i = 0, j = 0;
        while (i < previous.size() || j < current.size()) {
            if (j == current.size() || (i < previous.size() && previous[i] < current[j])) {
                pending.push_back({Event::End, previous[i].a, previous[i].b});
                ++i;
            } else if (i == previous.size() || current[j] < previous[i]) {
                // A new overlap begins, and it is an overlap of this step as well.
                pending.push_back({Event::Begin, current[j].a, current[j].b});
                pending.push_back({Event::Stay, current[j].a, current[j].b});
                ++j;
            } else {
                pending.push_back({Event::Stay, current[j].a, current[j].b});
                ++i;
                ++j;
            }
        }
        previous.swap(current);
        dispatching = true;
        for (const Pending& p : pending) {
            if (!p.a->alive || !p.b->alive) continue;
            Send(p.event, *p.a, *p.b);
            Send(p.event, *p.b, *p.a);
        }
        dispatching = false;
        pending.clear();
    }

    void ForgetOverlaps(ColliderProxy* p) {
        std::erase_if(previous, [p](const Overlap& o) { return o.a == p || o.b == p; });
    }

    void FreeDead() {
        if (dispatching) return;

        deadColliders.clear();
        deadBodies.clear();
    }

    // ---- membership ----

    void AddCollider(Collider& c) {
        auto owned = std::make_unique<ColliderProxy>();
        ColliderProxy* p = owned.get();
        p->collider = &c;
        p->transform = &c.transform();
        p->object.setUserPointer(p);
        p->object.setUserIndex(kColliderObject);
        p->body = FindBodyFor(c);
        p->index = colliders.size();
        colliders.push_back(std::move(owned));
        c.m_proxy = p;
        c.m_world = &scene.System<PhysicsWorld>();
        UpdateColliderShape(*p);  // at its final place before it enters the broadphase
        InsertCollider(*p);
        Track(p->transform, p, nullptr);
        if (p->body) {
            p->body->colliders.push_back(p);
            if (!p->trigger()) RebuildBody(*p->body);
        }
    }

    void RemoveCollider(Collider& c) {
        ColliderProxy* p = c.m_proxy;
        if (!p) return;
        ForgetOverlaps(p);
        if (p->inWorld) world->removeCollisionObject(&p->object);
        if (p->pending) {
            size_t k = p->pendingIndex;
            pendingInsert[k] = pendingInsert.back();
            pendingInsert[k]->pendingIndex = k;
            pendingInsert.pop_back();
            p->pending = false;
        }
        p->inWorld = false;
        p->alive = false;
        if (BodyProxy* b = p->body) {
            std::erase(b->colliders, p);
            if (p->childIndex >= 0 && b->alive) RebuildBody(*b);
        }
        Untrack(p->transform, p, nullptr);
        c.m_proxy = nullptr;
        c.m_world = nullptr;
        size_t i = p->index;
        deadColliders.push_back(std::move(colliders[i]));
        colliders[i] = std::move(colliders.back());
        colliders.pop_back();
        if (i < colliders.size()) colliders[i]->index = i;
        FreeDead();
    }

    void ColliderChanged(Collider& c) {
        ColliderProxy* p = c.m_proxy;
        if (!p) return;
        UpdateColliderShape(*p);
        ReinsertCollider(*p);
        if (p->body) RebuildBody(*p->body);
    }

    // Gives the colliders of `from` (or, with from null, those under `root`) to the nearest
    // body above each of them.
    void Rehome(const std::vector<ColliderProxy*>& list) {
        std::vector<BodyProxy*> touched;
        for (ColliderProxy* c : list) {
            BodyProxy* nb = FindBodyFor(*c->collider);
            if (nb == c->body) continue;
            if (c->body) {
                std::erase(c->body->colliders, c);
                touched.push_back(c->body);
            }
            c->body = nb;
            if (nb) {
                nb->colliders.push_back(c);
                touched.push_back(nb);
            }
            ReinsertCollider(*c);
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (BodyProxy* b : touched)
            if (b->alive) RebuildBody(*b);
    }

    void AddBody(Rigidbody& rb) {
        auto owned = std::make_unique<BodyProxy>();
        BodyProxy* b = owned.get();
        b->rb = &rb;
        b->transform = &rb.transform();
        btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass(), kMinMass), nullptr, &b->empty);
        info.m_angularDamping = 0.05f;
        info.m_linearSleepingThreshold = 0.01f;
        info.m_angularSleepingThreshold = 0.01f;
        b->body = std::make_unique<btRigidBody>(info);
        b->body->setUserPointer(b);
        b->body->setUserIndex(kBodyObject);
        b->index = bodies.size();
        bodies.push_back(std::move(owned));
        rb.m_proxy = b;
        rb.m_world = &scene.System<PhysicsWorld>();
        b->transform->localToWorldMatrix();
        Track(b->transform, nullptr, b);
        // Colliders below this body that are in the world may now belong to it.
        std::vector<Collider*> below;
        rb.sceneObject().GetComponentsInChildren<Collider>(below);
        std::vector<ColliderProxy*> list;
        for (Collider* c : below)
            if (c->m_proxy) list.push_back(c->m_proxy);
        for (ColliderProxy* c : list)
            if (FindBodyFor(*c->collider) == b && c->body != b) {
                if (c->body) {
                    std::erase(c->body->colliders, c);
                    if (c->body->alive) {
                        c->body->needsRebuild = true;
                        rebuild.push_back(c->body);
                    }
                }
                c->body = b;
                b->colliders.push_back(c);
                ReinsertCollider(*c);
            }
        for (BodyProxy* o : rebuild)
            if (o->alive && o->needsRebuild) RebuildBody(*o);
        rebuild.clear();
        RebuildBody(*b);
        if (!b->kinematic) {
            b->body->setLinearVelocity(ToBt(rb.m_velocity));
            b->body->setAngularVelocity(ToBt(rb.m_angularVelocity));
        }
    }

    void RemoveBody(Rigidbody& rb) {
        BodyProxy* b = rb.m_proxy;
        if (!b) return;
        rb.m_velocity = FromBt(b->body->getLinearVelocity());
        rb.m_angularVelocity = FromBt(b->body->getAngularVelocity());
        if (b->inWorld) world->removeRigidBody(b->body.get());
        b->inWorld = false;
        b->alive = false;
        rb.m_proxy = nullptr;
        rb.m_world = nullptr;
        std::vector<ColliderProxy*> list = b->colliders;
        for (ColliderProxy* c : list) c->body = nullptr;
        b->colliders.clear();
        for (ColliderProxy* c : list) {
            BodyProxy* nb = FindBodyFor(*c->collider);
            c->body = nb;
            if (nb) {
                nb->colliders.push_back(c);
                if (!nb->needsRebuild) {
                    nb->needsRebuild = true;
                    rebuild.push_back(nb);
                }
            }
            ReinsertCollider(*c);
        }
        for (BodyProxy* o : rebuild)
            if (o->alive && o->needsRebuild) RebuildBody(*o);
        rebuild.clear();
        Untrack(b->transform, nullptr, b);
        size_t i = b->index;
        deadBodies.push_back(std::move(bodies[i]));
        bodies[i] = std::move(bodies.back());
        bodies.pop_back();
        if (i < bodies.size()) bodies[i]->index = i;
        FreeDead();
    }

    // ---- ignored pairs ----

    void RefreshPair(btCollisionObject* x, btCollisionObject* y) {
        if (x == y) return;
        btBroadphaseProxy* hx = x->getBroadphaseHandle();
        btBroadphaseProxy* hy = y->getBroadphaseHandle();
        if (!hx || !hy) return;
        bool allowed = Pairs(x, y);
        btBroadphasePair* existing = pairCache->findPair(hx, hy);
        if (allowed && !existing) {
            if (TestAabbAgainstAabb2(hx->m_aabbMin, hx->m_aabbMax, hy->m_aabbMin, hy->m_aabbMax))
                pairCache->addOverlappingPair(hx, hy);
        } else if (!allowed && existing) {
            pairCache->removeOverlappingPair(hx, hy, dispatcher.get());
        }
    }

    void RefreshPairs(ColliderProxy& a, ColliderProxy& b) {
        RefreshPair(&a.object, &b.object);
        btCollisionObject* da = a.body ? a.body->body.get() : &a.object;
        btCollisionObject* db = b.body ? b.body->body.get() : &b.object;
        if (da != &a.object || db != &b.object) RefreshPair(da, db);
    }

    void PurgeIgnored() {
        std::sort(deadIds.begin(), deadIds.end());
        auto dead = [this](uint32_t id) { return std::binary_search(deadIds.begin(), deadIds.end(), id); };
        ignored.EraseIf([&](uint32_t a, uint32_t b) { return dead(a) || dead(b); });
        deadIds.clear();
        deadPairs = 0;
    }
};

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Scene& scene) : m(std::make_unique<Impl>(scene)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::PhysicsStep(float dt) {
    Impl& w = *m;
    w.SyncMoved();
    w.FlushInserts();
    for (auto& bp : w.bodies) {
        BodyProxy& b = *bp;
        Rigidbody& rb = *b.rb;
        if (!b.kinematic && (rb.m_force != Vec3(0.0f) || rb.m_torque != Vec3(0.0f))) {
            b.body->activate(true);
            b.body->applyCentralForce(ToBt(rb.m_force));
            b.body->applyTorque(ToBt(rb.m_torque));
        }
        rb.m_force = Vec3(0.0f);
        rb.m_torque = Vec3(0.0f);
    }
    for (auto& bp : w.bodies) {
        if (!bp->free) continue;
        btRigidBody& body = *bp->body;
        body.applyGravity();
        body.integrateVelocities(dt);
        body.applyDamping(dt);
        btTransform next;
        body.predictIntegratedTransform(dt, next);
        body.proceedToTransform(next);
        body.clearForces();
    }
    if (w.world->getNonStaticRigidBodies().size() > 0) w.world->stepSimulation(dt, 0, dt);
    // Simulated bodies write their pose back; the sync below then moves their colliders
    // and recognises the pose as the body's own.
    for (auto& bp : w.bodies) {
        BodyProxy& b = *bp;
        if (b.kinematic || !b.body->isActive()) continue;
        const btTransform& pose = b.body->getWorldTransform();
        b.transform->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b.writtenPos = b.transform->position();
        b.writtenRot = b.transform->rotation();
        b.written = true;
    }
    w.SyncMoved();
    w.CollectOverlaps();
    w.ReportContacts();
    w.FreeDead();
}

void PhysicsWorld::EndOfFrame() {
    m->FreeDead();
    if (m->deadPairs > 1024 && m->deadPairs * 2 > m->ignored.size()) m->PurgeIgnored();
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
    if (b.m_world != this) return;
    BodyProxy& p = *b.m_proxy;
    btVector3 v = p.body->getLinearVelocity(), av = p.body->getAngularVelocity();
    bool wasKinematic = p.kinematic;
    m->RebuildBody(p);
    // Pairs depend on the kinematic switch: let the body's colliders pair again.
    if (wasKinematic != p.kinematic) {
        for (ColliderProxy* c : std::vector<ColliderProxy*>(p.colliders)) m->ReinsertCollider(*c);
    }
    if (!p.kinematic && !wasKinematic) {
        p.body->setLinearVelocity(v);
        p.body->setAngularVelocity(av);
    }
}
Rigidbody* PhysicsWorld::BodyOf(const Collider& c) const {
    return c.m_proxy && c.m_proxy->body ? c.m_proxy->body->rb : nullptr;
}

Vec3 PhysicsWorld::LinearVelocity(const Rigidbody& b) const {
    return b.m_proxy ? FromBt(b.m_proxy->body->getLinearVelocity()) : b.m_velocity;
}
Vec3 PhysicsWorld::AngularVelocity(const Rigidbody& b) const {
    return b.m_proxy ? FromBt(b.m_proxy->body->getAngularVelocity()) : b.m_angularVelocity;
}
void PhysicsWorld::SetLinearVelocity(Rigidbody& b, Vec3 v) {
    if (!b.m_proxy || b.m_proxy->kinematic) return;
    b.m_proxy->body->setLinearVelocity(ToBt(v));
    if (v != Vec3(0.0f)) b.m_proxy->body->activate(true);
}
void PhysicsWorld::SetAngularVelocity(Rigidbody& b, Vec3 w) {
    if (!b.m_proxy || b.m_proxy->kinematic) return;
    b.m_proxy->body->setAngularVelocity(ToBt(w));
    if (w != Vec3(0.0f)) b.m_proxy->body->activate(true);
}
void PhysicsWorld::Wake(Rigidbody& b) {
    if (b.m_proxy && !b.m_proxy->kinematic) b.m_proxy->body->activate(true);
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
    if (pa && pb && (pa->body || pb->body)) m->RefreshPairs(*pa, *pb);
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
    if (!inWorld) return;
    // Pairs that already formed between members go now (one pass over the pair cache).
    btOverlappingPairCache& cache = *m->pairCache;
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> gone;
    btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if (!m->Pairs(o0, o1)) gone.emplace_back(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
    }
    for (auto& [a, b] : gone) cache.removeOverlappingPair(a, b, m->dispatcher.get());
}

void PhysicsWorld::ForgetCollider(Collider& c) {
    if (c.m_ignoredPairs == 0) return;
    m->deadIds.push_back(c.m_physicsId);
    m->deadPairs += c.m_ignoredPairs;
    c.m_ignoredPairs = 0;
}

Vec3 PhysicsWorld::gravity() const {
    return FromBt(m->world->getGravity());
}

size_t PhysicsWorld::colliderCount() const {
    return m->colliders.size();
}
size_t PhysicsWorld::bodyCount() const {
    return m->bodies.size();
}
size_t PhysicsWorld::overlapCount() const {
    return m->previous.size();
}
size_t PhysicsWorld::ignoredPairCount() const {
    return m->ignored.size();
}

}  // namespace engine
