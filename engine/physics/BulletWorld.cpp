// The Bullet side of the physics world (see BulletWorld.h).
#include "engine/physics/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletAllocator.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

// The broadphase of the physics world (GridBroadphase.cpp): Bullet's trees, and a grid for the
// colliders for which `inGrid` is true.
btDbvtBroadphase* NewGridBroadphase(btOverlappingPairCache* cache, float bucketSide, int maxBuckets,
                                    bool (*inGrid)(const void* clientObject));

namespace {

// Kinds of collision object, kept in Bullet's user index. The kind decides which proxy type the
// user pointer may be cast back to, so it must be tested before ColliderOf or BodyOf is called.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
// Bullet's quaternion takes w last and ours takes it first, so the order of the components changes
// in both directions.
Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// A collider's Bullet objects.
struct BtCollider final : ColliderProxy {
    btCollisionObject object;
    std::unique_ptr<btBoxShape> shape;
    // Half sizes of a box collider are never negative, so this start value differs from the first
    // one computed and makes UpdateShape create the shape.
    Vec3 shapeHalf{-1.0f};
};

// A rigid body's Bullet objects: its shape is `empty` until it has a solid collider.
struct BtBody final : BodyProxy {
    // Bullet needs a shape from the start, so the construction info is copied with the address of
    // `empty` put in. `empty` is declared before `body` and therefore outlives it.
    explicit BtBody(const btRigidBody::btRigidBodyConstructionInfo& info) : body(WithShape(info, &empty)) {}
    static btRigidBody::btRigidBodyConstructionInfo WithShape(btRigidBody::btRigidBodyConstructionInfo info,
                                                              btCollisionShape* shape) {
        info.m_collisionShape = shape;
        return info;
    }

    btEmptyShape empty;
    btRigidBody body;
    std::unique_ptr<btCompoundShape> compound;  // null without solid colliders
    std::vector<std::unique_ptr<btBoxShape>> childShapes;
};

BtCollider& Bt(ColliderProxy& p) {
    return static_cast<BtCollider&>(p);
}
BtBody& Bt(BodyProxy& b) {
    return static_cast<BtBody&>(b);
}
const BtBody& Bt(const BodyProxy& b) {
    return static_cast<const BtBody&>(b);
}

// The pointer was stored as a ColliderProxy*, and a void* must be cast back to exactly that type.
// Valid for objects of kind kColliderObject only.
ColliderProxy& ColliderOf(const btCollisionObject* o) {
    return *static_cast<ColliderProxy*>(o->getUserPointer());
}
BodyProxy& BodyOf(const btCollisionObject* o) {
    return *static_cast<BodyProxy*>(o->getUserPointer());
}

// The colliders without a rigid body go to the broadphase's grid: no two of them ever pair.
bool InGrid(const void* clientObject) {
    // The answer depends on whether the collider has a body at this moment, so a collider that
    // gains or loses one has to go through Reinsert to be sorted anew.
    auto* o = static_cast<const btCollisionObject*>(clientObject);
    return o->getUserIndex() == kColliderObject && !ColliderOf(o).body;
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
        // Numbers the simulated bodies densely from 0, the form the union-find needs, then joins
        // those that touch. With a dynamic, a kinematic and a dynamic body, the dynamic ones get
        // tags 0 and 1 and the union-find has two elements; the kinematic one takes no number.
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
        // Walks the list in the same order as updateActivationState and skips the same bodies, so
        // `index` names the same body in both passes. The two loops must change together.
        void storeIslandActivationState(btCollisionWorld*) override {
            int index = 0;
            auto& bodies = m_world.m_nonStaticRigidBodies;
            for (int i = 0; i < bodies.size(); ++i) {
                btRigidBody* o = bodies[i];
                if (!o->isStaticOrKinematicObject()) {
                    // Bullet later uses m_sz to find the object in the world's full array of
                    // collision objects. The position in the body list would name another object
                    // there, hence the world array index.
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
        // The base constructor has already made a standard island manager. It is destroyed and its
        // replacement allocated through Bullet's own allocator, because the base destructor
        // releases the manager in the same way.
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = new (btAlignedAlloc(sizeof(Islands), 16)) Islands(*this);
    }

    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            // Sleeping bodies keep their last bounding box. Whoever moves one from outside must
            // refresh it, as Teleport and MoveChild do.
            if (body->isActive()) updateSingleAabb(body);
        }
    }

protected:
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            // For a kinematic body Bullet derives the velocity from the change of pose since the
            // last call: a move of 0.1 in a step of 0.02 gives a speed of 5. Bodies it touches are
            // pushed with that speed.
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
        }
    }
};

// ---- shapes and poses ----

void ComputeBox(ColliderProxy& p) {
    const Transform& t = *p.transform;
    const Mat4& m = t.localToWorldMatrix();
    Quat rot = t.rotation();
    Vec3 center(0.0f), size(1.0f);
    if (auto* box = dynamic_cast<BoxCollider*>(p.collider)) {
        center = box->center();
        size = box->size();
    } else {
        // A proxy always has its collider (the analyzer takes a failed cast for a null pointer).
        // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage)
        Bounds b = p.collider->bounds();
        // Other collider types are represented by their bounds, so the box lies along the world
        // axes whatever the object's rotation.
        p.box.center = b.center;
        p.box.half = b.extents;
        p.box.axis[0] = Vec3(1, 0, 0);
        p.box.axis[1] = Vec3(0, 1, 0);
        p.box.axis[2] = Vec3(0, 0, 1);
        return;
    }
    // The lengths of the matrix columns give the scale with the parents' scales included, and are
    // never negative. A size of (1, 1, 1) under a scale of (2, 1, 1) gives half sizes of (1, 0.5,
    // 0.5). The centre goes through the whole matrix, so its offset is scaled and rotated too.
    Vec3 scale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
    p.box.center = Vec3(m * Vec4(center, 1.0f));
    p.box.half = glm::abs(size) * 0.5f * scale;
    p.box.axis[0] = rot * Vec3(1, 0, 0);
    p.box.axis[1] = rot * Vec3(0, 1, 0);
    p.box.axis[2] = rot * Vec3(0, 0, 1);
}

// btMatrix3x3 takes its elements row by row, so each box axis is spread over the three rows to
// become a column. Scale is absent here because it is already part of the half size.
btTransform BoxPose(const ColliderProxy& p) {
    btMatrix3x3 basis(p.box.axis[0].x, p.box.axis[1].x, p.box.axis[2].x,  //
                      p.box.axis[0].y, p.box.axis[1].y, p.box.axis[2].y,  //
                      p.box.axis[0].z, p.box.axis[1].z, p.box.axis[2].z);
    return btTransform(basis, ToBt(p.box.center));
}

btTransform BodyPose(Vec3 position, Quat rotation) {
    return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}
btTransform BodyPose(const Transform& t) {
    return BodyPose(t.position(), t.rotation());
}

// To Bullet a collider object is always static and asleep, even when it follows a body. Its sleep
// means that only the body's own activity can start the narrowphase for a pair. A collider with a
// body gives no response itself, since the body's compound shape does that; without the flag it
// would count twice.
void SetColliderFlags(BtCollider& p) {
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (p.trigger() || p.body) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    p.object.setCollisionFlags(flags);
    p.object.forceActivationState(ISLAND_SLEEPING);
}

}  // namespace

struct BulletWorld::Impl {
    // Whether two collision objects may form a pair: contacts between collider objects,
    // collision response between a rigid body and a body or a static solid collider.
    struct Filter : btOverlapFilterCallback {
        const PairRules* rules = nullptr;
        // Asks without the layer test, so a pair may sit in the cache while its layers do not
        // collide. Dispatcher::Near asks again with the layers for pairs that need a response.
        // Installing this callback also replaces Bullet's test of filter groups and masks.
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return Pairs(*rules, static_cast<btCollisionObject*>(p0->m_clientObject),
                         static_cast<btCollisionObject*>(p1->m_clientObject));
        }
    };

    struct Dispatcher : btCollisionDispatcher {
        const PairRules* rules = nullptr;
        explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
            setNearCallback(&Near);
        }
        // A response pair whose layers stop colliding drops its contact points at once.
        static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
            auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (o0->getUserIndex() == kColliderObject && o1->getUserIndex() == kColliderObject) return;
            if (!Pairs(*static_cast<Dispatcher&>(d).rules, o0, o1, true)) {
                // The algorithm owns the contact manifold, so destroying it drops the points. The
                // pointer must be nulled: Bullet's default callback creates a new algorithm when
                // it finds none, which is how the pair resumes once its layers collide again.
                if (pair.m_algorithm) {
                    pair.m_algorithm->~btCollisionAlgorithm();
                    d.freeCollisionAlgorithm(pair.m_algorithm);
                    pair.m_algorithm = nullptr;
                }
                return;
            }
            btCollisionDispatcher::defaultNearCallback(pair, d, info);
        }
        // Pairs of collider objects are for contacts only (tested by the contact tracker);
        // the narrowphase runs for pairs with a rigid body, which the filter already vetted.
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            if (a->getUserIndex() == kColliderObject && b->getUserIndex() == kColliderObject) return false;
            // Collider objects are kept asleep, so a body against a static collider is tested only
            // while the body is awake, and two sleeping bodies are skipped.
            return a->isActive() || b->isActive();
        }
    };

    static bool Pairs(const PairRules& rules, const btCollisionObject* o0, const btCollisionObject* o1,
                      bool layersToo = false) {
        // Sorts a pair by the kinds of its two objects. After the two cases of equal kinds, one
        // object is a body and the other a collider; the swap puts the body first, as
        // BodyMeetsStatic expects. Both objects must carry one of the two kinds.
        int k0 = o0->getUserIndex(), k1 = o1->getUserIndex();
        if (k0 == kColliderObject && k1 == kColliderObject)
            return rules.Reports(ColliderOf(o0), ColliderOf(o1), layersToo);
        if (k0 == kBodyObject && k1 == kBodyObject)
            return rules.BodiesCollide(BodyOf(o0), BodyOf(o1), layersToo);
        if (k0 == kColliderObject) std::swap(o0, o1);
        return rules.BodyMeetsStatic(BodyOf(o0), ColliderOf(o1), layersToo);
    }

    // Held by reference, so the settings and the rules must outlive the world.
    const PhysicsSettings& settings;
    const PairRules& rules;
    // The order of these members matters: they are destroyed from the last to the first, and each
    // may use those above it. The world goes first, while the broadphase, the pair cache and the
    // dispatcher it works with still exist.
    Filter filter;
    btDefaultCollisionConfiguration config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btHashedOverlappingPairCache> pairCache;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<BodyWorld> world;
    std::vector<ColliderProxy*> pendingInsert;
    // Number of the current round of box computations. UpdateShape stamps it on a collider's box,
    // and NextEpoch raises it.
    uint64_t epoch = 1;

    Impl(const PhysicsSettings& s, const PairRules& r) : settings(s), rules(r) {
        // The rules must be in place before an object enters the broadphase, because the filter
        // and the near callback follow this pointer without a check.
        filter.rules = &rules;
        dispatcher = std::make_unique<Dispatcher>(&config);
        dispatcher->rules = &rules;
        pairCache = std::make_unique<btHashedOverlappingPairCache>();
        pairCache->setOverlapFilterCallback(&filter);
        broadphase.reset(
            NewGridBroadphase(pairCache.get(), settings.gridBucketSide, settings.gridMaxBuckets, &InGrid));
        world = std::make_unique<BodyWorld>(dispatcher.get(), broadphase.get(), &solver, &config);
        world->setGravity(ToBt(settings.gravity));
        world->setForceUpdateAllAabbs(false);
        // In Bullet's tree broadphase this is the percentage of resting leaves to optimise per
        // update. At zero that work does not grow with the number of static colliders;
        // FlushInserts rebuilds the trees after a large batch instead.
        broadphase->m_fupdates = 0;
    }

    // The one way into the broadphase, for a batch and for a collider entering again.
    void EnterBroadphase(BtCollider& p) {
        // The object needs its shape and pose from UpdateShape by now, since Bullet computes the
        // bounding box as it adds the object. The flags are set here so that they reflect whether
        // the collider is a trigger or has a body at the time of entry.
        SetColliderFlags(p);
        world->addCollisionObject(&p.object, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
        p.object.forceActivationState(ISLAND_SLEEPING);
        p.inWorld = true;
    }

    // Brings one cached pair in line with the current rules, for a change that moved neither
    // object. An object without a broadphase handle has not entered yet, and its pairs are decided
    // when it does.
    void RefreshPair(btCollisionObject* x, btCollisionObject* y) {
        if (x == y) return;
        btBroadphaseProxy* hx = x->getBroadphaseHandle();
        btBroadphaseProxy* hy = y->getBroadphaseHandle();
        if (!hx || !hy) return;
        bool allowed = Pairs(rules, x, y);
        btBroadphasePair* existing = pairCache->findPair(hx, hy);
        if (allowed && !existing) {
            // Bullet expects cached pairs to overlap, so an allowed pair is added only if the
            // stored bounding boxes meet now. If they do not, the broadphase finds the pair when
            // they come together.
            if (TestAabbAgainstAabb2(hx->m_aabbMin, hx->m_aabbMax, hy->m_aabbMin, hy->m_aabbMax))
                pairCache->addOverlappingPair(hx, hy);
        } else if (!allowed && existing) {
            // The dispatcher is passed along so that the pair's algorithm and its contacts are
            // released with it.
            pairCache->removeOverlappingPair(hx, hy, dispatcher.get());
        }
    }
};

// Bullet's memory comes from the pool before the first Bullet object is made.
BulletWorld::BulletWorld(const PhysicsSettings& settings, const PairRules& rules)
    : m((UseBulletPool(), std::make_unique<Impl>(settings, rules))) {}
BulletWorld::~BulletWorld() = default;

// The new object has no shape and is in no world. UpdateShape has to run before it is queued or
// enters the broadphase. The user pointer is stored as the base type because ColliderOf casts back
// to that.
std::unique_ptr<ColliderProxy> BulletWorld::NewCollider() {
    auto p = std::make_unique<BtCollider>();
    p->object.setUserPointer(static_cast<ColliderProxy*>(p.get()));
    p->object.setUserIndex(kColliderObject);
    return p;
}

// Bullet treats a mass of zero as static, hence the lower limit. The body has no motion state, so
// poses are exchanged through Teleport and Pose, and it joins the world only in RebuildBody.
std::unique_ptr<BodyProxy> BulletWorld::NewBody(float mass) {
    btRigidBody::btRigidBodyConstructionInfo info(std::max(mass, m->settings.minMass), nullptr, nullptr);
    info.m_angularDamping = m->settings.angularDrag;
    info.m_linearSleepingThreshold = m->settings.linearSleepSpeed;
    info.m_angularSleepingThreshold = m->settings.angularSleepSpeed;
    auto b = std::make_unique<BtBody>(info);
    b->body.setUserPointer(static_cast<BodyProxy*>(b.get()));
    b->body.setUserIndex(kBodyObject);
    return b;
}

// ---- collider objects ----

bool BulletWorld::UpdateShape(ColliderProxy& proxy) {
    // Recomputes the box and the collider's own object. The result tells whether the half size
    // changed: a body's child shape holds its own copy of that size, made in RebuildBody, so after
    // a resize MoveChild is not enough.
    BtCollider& p = Bt(proxy);
    ComputeBox(p);
    p.boxEpoch = m->epoch;
    bool resized = p.box.half != p.shapeHalf;
    if (resized) {
        p.shapeHalf = p.box.half;
        p.shape = std::make_unique<btBoxShape>(ToBt(p.box.half));
        p.object.setCollisionShape(p.shape.get());
    }
    // This sets the pose but leaves the broadphase's bounding box as it was; ColliderMoved updates
    // that for a collider already inside.
    p.object.setWorldTransform(BoxPose(p));
    return resized;
}

// New colliders enter the broadphase in batches at the start of the next step (contacts
// are only looked at in steps). A batch goes in shuffled, in an order fixed by the
// colliders' creation order: inserting a grid of cells in reading order one at a time
// would build a degenerate tree and cost quadratic time.
void BulletWorld::QueueInsert(ColliderProxy& p) {
    if (p.pending) return;
    p.pending = true;
    // The position is remembered so that CancelInsert can take the collider out without searching
    // the queue.
    p.pendingIndex = m->pendingInsert.size();
    m->pendingInsert.push_back(&p);
}

void BulletWorld::CancelInsert(ColliderProxy& p) {
    if (!p.pending) return;
    auto& queue = m->pendingInsert;
    size_t k = p.pendingIndex;
    // Fills the gap with the last entry. Cancelling A in [A, B, C] moves C to index 0 and leaves
    // [C, B]. When the entry is itself the last, it is assigned to itself and then popped. The
    // changed order does no harm, as FlushInserts sorts the queue.
    queue[k] = queue.back();
    queue[k]->pendingIndex = k;
    queue.pop_back();
    p.pending = false;
}

void BulletWorld::FlushInserts(size_t colliderCount) {
    auto& queue = m->pendingInsert;
    if (queue.empty()) return;
    // Scatters neighbouring order numbers far apart. Each step can be undone, so different numbers
    // never give the same key and the shuffled order is the same in each run.
    auto mix = [](uint64_t x) {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    };
    // Sorting makes the stored pendingIndex values stale. That is harmless because the loop below
    // clears `pending` for each entry, and CancelInsert looks at the index only while that is set.
    std::sort(queue.begin(), queue.end(),
              [&](ColliderProxy* a, ColliderProxy* b) { return mix(a->order()) < mix(b->order()); });
    for (ColliderProxy* p : queue) {
        p->pending = false;
        m->EnterBroadphase(Bt(*p));
    }
    // A large batch relative to the world (a level loaded): rebuild the trees once.
    const PhysicsSettings& s = m->settings;
    // Both conditions must hold: the batch is large in itself and large beside the world. With a
    // share of 4, a batch of 300 qualifies among 1000 colliders (1200 >= 1000) but not among 2000,
    // provided treeRebuildBatch is at most 300.
    if (queue.size() >= s.treeRebuildBatch && queue.size() * s.treeRebuildShare >= colliderCount)
        m->broadphase->optimize();
    queue.clear();
}

// Takes a collider out and puts it back so that its flags, its place in grid or tree and its pairs
// are decided anew. Needed when its trigger state or its body changes.
void BulletWorld::Reinsert(ColliderProxy& p) {
    if (p.pending) return;  // its flags are set when the batch goes in
    LeaveBroadphase(p);
    m->EnterBroadphase(Bt(p));
}

// Does nothing for a collider that has not entered, so it can be called twice. One still waiting
// in the queue stays there until CancelInsert removes it.
void BulletWorld::LeaveBroadphase(ColliderProxy& p) {
    if (p.inWorld) m->world->removeCollisionObject(&Bt(p).object);
    p.inWorld = false;
}

// A waiting collider needs no update, since its bounding box is computed when it enters.
void BulletWorld::ColliderMoved(ColliderProxy& p) {
    if (p.inWorld) m->world->updateSingleAabb(&Bt(p).object);
}

// Moves one collider within its body without a rebuild. The collider must be solid, with a valid
// childIndex from the last RebuildBody, and its box must be current.
void BulletWorld::MoveChild(ColliderProxy& p) {
    BtBody& b = Bt(*p.body);
    // Expresses the box relative to the body: with no rotation, a body at x = 10 and a box at x =
    // 12 give a local x of 2.
    btTransform local = BodyPose(*b.transform).inverse() * BoxPose(p);
    b.compound->updateChildTransform(p.childIndex, local, true);
    if (b.inWorld) m->world->updateSingleAabb(&b.body);
}

// ---- bodies ----

void BulletWorld::RebuildBody(BodyProxy& proxy) {
    BtBody& b = Bt(proxy);
    b.needsRebuild = false;
    // The body leaves before its shape, mass and flags change, because Bullet reads them when a
    // body is added to choose its lists and filter groups. Leaving also drops pairs whose contacts
    // refer to the old child shapes.
    LeaveWorld(b);
    // Sorting by creation order makes the child indices independent of the order in which
    // colliders were attached.
    std::sort(b.colliders.begin(), b.colliders.end(),
              [](ColliderProxy* x, ColliderProxy* y) { return x->order() < y->order(); });
    const btTransform pose = BodyPose(*b.transform);
    // The child poses are relative to the body. The boxes are used as they stand, so UpdateShape
    // must have brought them up to date.
    const btTransform inv = pose.inverse();
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    b.solid = 0;
    for (ColliderProxy* c : b.colliders) {
        // Triggers keep -1, as they have no place in the compound.
        c->childIndex = -1;
        if (c->trigger()) continue;
        if (!compound)
            compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.colliders.size()));
        shapes.push_back(std::make_unique<btBoxShape>(ToBt(c->box.half)));
        c->childIndex = compound->getNumChildShapes();
        compound->addChildShape(inv * BoxPose(*c), shapes.back().get());
        ++b.solid;
    }
    Rigidbody& rb = *b.rb;
    b.kinematic = rb.isKinematic();
    btCollisionShape* shape = b.solid ? static_cast<btCollisionShape*>(compound.get()) : &b.empty;
    // The body is switched to its new shape before the moves below free the old compound and its
    // children. The pointer stays valid because moving a unique_ptr does not move the object it
    // owns.
    b.body.setCollisionShape(shape);
    b.compound = std::move(compound);
    b.childShapes = std::move(shapes);
    if (b.kinematic) {
        b.body.setMassProps(0.0f, btVector3(0, 0, 0));
        // Must follow setMassProps, which marks a body of mass zero as static. This call replaces
        // the flags, leaving it kinematic only, so that Bullet lists it among the non-static
        // bodies.
        b.body.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body must not fall asleep: its bounding box and velocity are refreshed only
        // while it is awake.
        b.body.forceActivationState(DISABLE_DEACTIVATION);
        b.body.setLinearVelocity(btVector3(0, 0, 0));
        b.body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        float mass = std::max(rb.mass(), m->settings.minMass);
        btVector3 inertia;
        if (b.solid) {
            b.compound->calculateLocalInertia(mass, inertia);
        } else {
            // No collider: the inertia of a unit cube of the body's mass.
            inertia = btVector3(1, 1, 1) * (mass / 6.0f);
        }
        b.body.setCollisionFlags(0);
        b.body.setMassProps(mass, inertia);
        // Forced, because the plain setter cannot leave DISABLE_DEACTIVATION, the state of a body
        // that was kinematic until now.
        b.body.forceActivationState(ACTIVE_TAG);
    }
    // addRigidBody gives a dynamic body the world's gravity unless this flag is set, which would
    // undo the zero gravity of a body that does not use it.
    int flags = b.body.getFlags();
    if (rb.useGravity() || b.kinematic)
        flags &= ~BT_DISABLE_WORLD_GRAVITY;
    else
        flags |= BT_DISABLE_WORLD_GRAVITY;
    b.body.setFlags(flags);
    // Set after the mass, because Bullet stores gravity as a force, the acceleration times the
    // mass. A free body never passes through addRigidBody, so it gets its gravity here.
    b.body.setGravity(rb.useGravity() && !b.kinematic ? m->world->getGravity() : btVector3(0, 0, 0));
    b.body.updateInertiaTensor();
    b.body.setWorldTransform(pose);
    // With both poses equal, the jump to the new pose is not taken for motion in the next step.
    b.body.setInterpolationWorldTransform(pose);
    b.written = false;
    // A simulated body with nothing to collide with needs neither the broadphase nor the
    // solver: it is integrated on its own each step.
    b.free = !b.kinematic && b.solid == 0;
    // A free body stays out of the world and Step does not move it; IntegrateAlone has to be
    // called for it.
    if (!b.free) {
        m->world->addRigidBody(&b.body);
        b.inWorld = true;
    }
    if (!b.kinematic) b.body.activate(true);
}

void BulletWorld::LeaveWorld(BodyProxy& b) {
    if (b.inWorld) m->world->removeRigidBody(&Bt(b).body);
    b.inWorld = false;
}

// Puts a body at a new pose at once. A kinematic body keeps its previous interpolation pose, from
// which saveKinematicState derives the velocity, so for it the change counts as motion during the
// next step.
void BulletWorld::Teleport(BodyProxy& proxy, Vec3 position, Quat rotation) {
    BtBody& b = Bt(proxy);
    btTransform pose = BodyPose(position, rotation);
    b.body.setWorldTransform(pose);
    if (!b.kinematic) {
        // Moved by game code: keep the velocity, skip the motion in between.
        b.body.setInterpolationWorldTransform(pose);
        b.body.activate(true);
    }
    if (b.inWorld) m->world->updateSingleAabb(&b.body);
}

void BulletWorld::ApplyForce(BodyProxy& b, Vec3 force, Vec3 torque) {
    btRigidBody& body = Bt(b).body;
    // Bullet adds a force to a sleeping body without waking it, so the body is woken first. Forces
    // add up until the step that uses them clears them.
    body.activate(true);
    body.applyCentralForce(ToBt(force));
    body.applyTorque(ToBt(torque));
}

void BulletWorld::IntegrateAlone(BodyProxy& b, float dt) {
    btRigidBody& body = Bt(b).body;
    // The order follows from what each call uses: gravity joins the forces, the forces change the
    // velocity, and the new velocity moves the body. From rest, with a gravity of -10 and dt =
    // 0.02, the velocity becomes -0.2 and the body moves by -0.004 in this first step.
    body.applyGravity();
    body.integrateVelocities(dt);
    body.applyDamping(dt);
    btTransform next;
    body.predictIntegratedTransform(dt, next);
    body.proceedToTransform(next);
    // Without this the same gravity and forces would be added again on top in the next step.
    body.clearForces();
}

void BulletWorld::Step(float dt) {
    // Zero substeps makes Bullet take a single step of exactly dt, with no time carried over to
    // the next call. Free bodies are not in this list.
    if (m->world->getNonStaticRigidBodies().size() > 0) m->world->stepSimulation(dt, 0, dt);
}

bool BulletWorld::Active(const BodyProxy& b) const {
    return Bt(b).body.isActive();
}

void BulletWorld::Pose(const BodyProxy& b, Vec3& position, Quat& rotation) const {
    const btTransform& pose = Bt(b).body.getWorldTransform();
    position = FromBt(pose.getOrigin());
    // Rebuilt from Bullet's matrix, so it may come back as -q where q went in. Both mean the same
    // rotation, but a comparison by component would differ.
    rotation = FromBt(pose.getRotation());
}

Vec3 BulletWorld::LinearVelocity(const BodyProxy& b) const {
    return FromBt(Bt(b).body.getLinearVelocity());
}
Vec3 BulletWorld::AngularVelocity(const BodyProxy& b) const {
    return FromBt(Bt(b).body.getAngularVelocity());
}
// Does not wake a sleeping body; Activate does that.
void BulletWorld::SetLinearVelocity(BodyProxy& b, Vec3 v) {
    Bt(b).body.setLinearVelocity(ToBt(v));
}
void BulletWorld::SetAngularVelocity(BodyProxy& b, Vec3 w) {
    Bt(b).body.setAngularVelocity(ToBt(w));
}
void BulletWorld::Activate(BodyProxy& b) {
    Bt(b).body.activate(true);
}

// ---- pairs ----

void BulletWorld::RefreshPairs(ColliderProxy& a, ColliderProxy& b) {
    // A collider can appear in two kinds of pair: through its own object for contact reports, and
    // through its body for the response. Both are brought up to date.
    btCollisionObject* oa = &Bt(a).object;
    btCollisionObject* ob = &Bt(b).object;
    m->RefreshPair(oa, ob);
    // The object that answers collisions for each side. If only `a` has a body, the second check
    // is between that body and the object of `b`. If both belong to one body, RefreshPair returns
    // at once because the two are the same.
    btCollisionObject* da = a.body ? &Bt(*a.body).body : oa;
    btCollisionObject* db = b.body ? &Bt(*b.body).body : ob;
    if (da != oa || db != ob) m->RefreshPair(da, db);
}

void BulletWorld::DropDisallowedPairs() {
    btOverlappingPairCache& cache = *m->pairCache;
    // Collected first and removed afterwards, because the cache fills a gap with its last pair.
    // Removing during the walk would skip pairs.
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> gone;
    btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        // Uses the same question as Filter, without layers, so the cache keeps just what the
        // filter would admit today.
        if (!Impl::Pairs(m->rules, o0, o1)) gone.emplace_back(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
    }
    for (auto& [a, b] : gone) cache.removeOverlappingPair(a, b, m->dispatcher.get());
}

void BulletWorld::ColliderPairs(std::vector<ColliderPair>& out) const {
    // Clearing keeps the capacity, so a list reused from step to step seldom allocates. With room
    // for 60 and 100 pairs in the cache it grows to 200.
    out.clear();
    btBroadphasePairArray& pairs = m->pairCache->getOverlappingPairArray();
    // Room to spare at once: a list that grows a little each step would allocate each time.
    if (out.capacity() < static_cast<size_t>(pairs.size()))
        out.reserve(2 * static_cast<size_t>(pairs.size()));
    for (int i = 0; i < pairs.size(); ++i) {
        auto* o0 = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        // Pairs with a body serve the response and are left out. The entries below point into the
        // cache's array, so the list must be used before pairs are added or removed.
        if (o0->getUserIndex() != kColliderObject || o1->getUserIndex() != kColliderObject) continue;
        // Bullet leaves this word of a pair to its broadphase, and ours has no use for it.
        out.push_back({&ColliderOf(o0), &ColliderOf(o1), &pairs[i].m_internalInfo1});
    }
}

uint64_t BulletWorld::epoch() const {
    return m->epoch;
}

// Makes the stamps of boxes computed so far out of date in one step, without visiting the
// colliders.
void BulletWorld::NextEpoch() {
    ++m->epoch;
}

Vec3 BulletWorld::gravity() const {
    return FromBt(m->world->getGravity());
}

}  // namespace engine::detail
