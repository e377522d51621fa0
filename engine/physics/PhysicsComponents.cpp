// Data side of the physics components. The simulation itself lives in the scene's
// PhysicsWorld; the components join it while enabled and tell it about changes.
#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Registration.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
// Gives out ids from a shared atomic counter. Relaxed order is enough because only the uniqueness
// of the number matters, and no other data is published with it. When the counter wraps around to
// 0, a second fetch skips that value.
uint32_t NextPhysicsId() {
    static std::atomic<uint32_t> next{1};
    uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) id = next.fetch_add(1, std::memory_order_relaxed);  // 0 marks an empty slot
    return id;
}
}  // namespace

// ---- Collider ----

Collider::Collider() : m_physicsId(NextPhysicsId()) {}
Collider::~Collider() {
    if (m_world) m_world->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool t) {
    if (m_isTrigger == t) return;
    m_isTrigger = t;
    ShapeChanged();
}
// Setters call this after storing the new value, so the world sees the updated shape. Without a
// world, the change just stays in the fields.
void Collider::ShapeChanged() {
    if (m_world) m_world->ColliderChanged(*this);
}
Rigidbody* Collider::attachedRigidbody() const {
    return m_world ? m_world->BodyOf(*this) : nullptr;
}

void Collider::OnEnable() {
    if (Scene* s = scene()) s->System<PhysicsWorld>().AddCollider(*this);
}
void Collider::OnDisable() {
    if (m_world) m_world->RemoveCollider(*this);
}
// Leaves the world first, then has the scene's world forget the collider. The second step goes
// through the scene and not m_world, so it also runs for a collider that is in no world at this
// point.
void Collider::OnDestroy() {
    if (m_world) m_world->RemoveCollider(*this);
    if (Scene* s = scene())
        if (PhysicsWorld* w = s->FindSystem<PhysicsWorld>()) w->ForgetCollider(*this);
}
void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Field("m_isTrigger", &Collider::m_isTrigger);
}

// ---- BoxCollider ----

void BoxCollider::SetCenter(Vec3 c) {
    if (c == m_center) return;
    m_center = c;
    ShapeChanged();
}
void BoxCollider::SetSize(Vec3 s) {
    if (s == m_size) return;
    m_size = s;
    ShapeChanged();
}
// Transforms the eight corners of the local box and grows an axis-aligned box around them, so a
// rotated collider can get bounds larger than itself. Starting from a real corner keeps the world
// origin out of the result.
Bounds BoxCollider::bounds() const {
    const Mat4& m = transform().localToWorldMatrix();
    Vec3 h = m_size * 0.5f;
    Bounds out{Vec3(m * Vec4(m_center - h, 1.0f)), Vec3(0.0f)};
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i choose the sign on x, y and z: i = 5 (binary 101) gives +x, -y,
        // +z.
        Vec3 c = m_center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        out.Encapsulate(Vec3(m * Vec4(c, 1.0f)));
    }
    return out;
}
void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Field("m_center", &BoxCollider::m_center);
    t.Field("m_size", &BoxCollider::m_size);
}

// ---- Rigidbody ----

Rigidbody::~Rigidbody() {
    if (m_world) m_world->RemoveBody(*this);
}
void Rigidbody::OnEnable() {
    if (Scene* s = scene()) s->System<PhysicsWorld>().AddBody(*this);
}
void Rigidbody::OnDisable() {
    if (m_world) m_world->RemoveBody(*this);
}
void Rigidbody::OnDestroy() {
    if (m_world) m_world->RemoveBody(*this);
}

void Rigidbody::SetMass(float m) {
    if (!(m > 0.0f)) m = detail::PhysicsSettings{}.minMass;  // also catches NaN
    // Compared after the replacement above, so passing an invalid mass twice notifies the world at
    // most once.
    if (m == m_mass) return;
    m_mass = m;
    if (m_world) m_world->BodyChanged(*this);
}
void Rigidbody::SetUseGravity(bool g) {
    if (g == m_useGravity) return;
    m_useGravity = g;
    if (m_world) m_world->BodyChanged(*this);
}
void Rigidbody::SetIsKinematic(bool k) {
    if (k == m_isKinematic) return;
    m_isKinematic = k;
    if (m_world) m_world->BodyChanged(*this);
}
// While the body is in a world, the world's value is the current one; the field answers only
// outside it.
Vec3 Rigidbody::velocity() const {
    return m_world ? m_world->LinearVelocity(*this) : m_velocity;
}
// Stores the value even when a world takes it too. There is no early return for an equal value,
// because the field may differ from what the world holds now.
void Rigidbody::SetVelocity(Vec3 v) {
    m_velocity = v;
    if (m_world) m_world->SetLinearVelocity(*this, v);
}
Vec3 Rigidbody::angularVelocity() const {
    return m_world ? m_world->AngularVelocity(*this) : m_angularVelocity;
}
void Rigidbody::SetAngularVelocity(Vec3 w) {
    m_angularVelocity = w;
    if (m_world) m_world->SetAngularVelocity(*this, w);
}
// Only adds to a running sum; the world is not told here, so this works the same with or without
// one.
void Rigidbody::AddForce(Vec3 f) {
    m_force += f;
}
void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 p) {
    m_force += f;
    // The lever arm runs from the transform's position to p. With p 2 units along +x from it and f
    // = (0, 3, 0), the torque grows by (0, 0, 6); a force through the position itself adds none.
    m_torque += glm::cross(p - transform().position(), f);
}
void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("m_mass", &Rigidbody::m_mass);
    t.Field("m_useGravity", &Rigidbody::m_useGravity);
    t.Field("m_isKinematic", &Rigidbody::m_isKinematic);
}

// ---- Physics ----

namespace {
// Finds the world through the scene, for colliders that may not have joined it. A null collider
// gives null silently, while a missing or different scene is logged with the caller's name in
// what.
PhysicsWorld* WorldOf(Collider* a, Collider* b, const char* what) {
    if (!a || !b) return nullptr;
    Scene* s = a->scene();
    if (!s || s != b->scene()) {
        Log::Error("Physics.{}: the two colliders must be in the same scene", what);
        return nullptr;
    }
    return &s->System<PhysicsWorld>();
}
}  // namespace

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) return;
    // Two colliders already in the same world skip the scene lookup. The others go through
    // WorldOf, so a pair can be set while one or both are disabled.
    PhysicsWorld* w = a->m_world && a->m_world == b->m_world ? a->m_world : WorldOf(a, b, "IgnoreCollision");
    if (w) w->IgnoreCollision(*a, *b, ignore);
}
void Physics::IgnoreCollisionsWithin(std::span<Collider* const> colliders) {
    Collider* first = nullptr;
    for (Collider* c : colliders)
        if (c) {
            first = c;
            break;
        }
    if (!first) return;
    Scene* s = first->scene();
    // Checks the whole list before the world is called, so a bad entry leaves no group half
    // applied. If the first collider has no scene, the loop stops at that collider, which is why s
    // is not null below. Null entries are passed over here and handed on in the span.
    for (Collider* c : colliders)
        if (c && (!s || c->scene() != s)) {
            Log::Error("Physics.IgnoreCollisionsWithin: the colliders must be in one scene");
            return;
        }
    s->System<PhysicsWorld>().IgnoreCollisionsWithin(colliders);
}

bool Collider::SharesIgnoreGroup(const Collider& other) const {
    // Both lists are sorted and short: a merge walk.
    auto a = m_ignoreGroups.begin(), b = other.m_ignoreGroups.begin();
    while (a != m_ignoreGroups.end() && b != other.m_ignoreGroups.end()) {
        if (*a == *b) return true;
        // Stepping past the smaller id loses no match, as the other list holds only larger ones
        // from here on. For {2, 5} and {3, 5}, 2 is passed, then 3, and 5 meets 5.
        if (*a < *b)
            ++a;
        else
            ++b;
    }
    return false;
}

// A query with a plain false for null colliders, differing scenes or a scene without a physics
// world; unlike IgnoreCollision, it logs nothing.
bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
    if (!a || !b) return false;
    Scene* s = a->scene();
    if (!s || s != b->scene()) return false;
    PhysicsWorld* w = s->FindSystem<PhysicsWorld>();
    return w && w->GetIgnoreCollision(*a, *b);
}
Vec3 Physics::gravity() {
    return {0.0f, -9.81f, 0.0f};
}

void RegisterPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Register<Collider, Component>("Collider");
    r.Register<BoxCollider, Collider>("BoxCollider");
    r.Register<Rigidbody, Component>("Rigidbody");
}

}  // namespace engine
