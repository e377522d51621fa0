// Data side of the physics components. The simulation itself lives in the physics
// world, which reads these components before each step.
#include "engine/core/Registration.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void Collider::SetIsTrigger(bool t) {
    m_isTrigger = t;
    ShapeChanged();
}
void Collider::ShapeChanged() {}
void Collider::Describe(TypeBuilder<Collider>& t) { t.Field("m_isTrigger", &Collider::m_isTrigger); }

void BoxCollider::SetCenter(Vec3 c) {
    m_center = c;
    ShapeChanged();
}
void BoxCollider::SetSize(Vec3 s) {
    m_size = s;
    ShapeChanged();
}
Bounds BoxCollider::bounds() const {
    const Mat4& m = transform().localToWorldMatrix();
    Vec3 h = m_size * 0.5f;
    Bounds out{Vec3(m * Vec4(m_center - h, 1.0f)), Vec3(0.0f)};
    for (int i = 0; i < 8; ++i) {
        Vec3 c = m_center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        out.Encapsulate(Vec3(m * Vec4(c, 1.0f)));
    }
    return out;
}
void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Field("m_center", &BoxCollider::m_center);
    t.Field("m_size", &BoxCollider::m_size);
}

void Rigidbody::SetMass(float m) { m_mass = m; }
void Rigidbody::SetUseGravity(bool g) { m_useGravity = g; }
void Rigidbody::SetIsKinematic(bool k) { m_isKinematic = k; }
Vec3 Rigidbody::velocity() const { return m_velocity; }
void Rigidbody::SetVelocity(Vec3 v) { m_velocity = v; }
Vec3 Rigidbody::angularVelocity() const { return m_angularVelocity; }
void Rigidbody::SetAngularVelocity(Vec3 w) { m_angularVelocity = w; }
void Rigidbody::AddForce(Vec3 f) { m_force += f; }
void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 p) {
    m_force += f;
    m_torque += glm::cross(p - transform().position(), f);
}
void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("m_mass", &Rigidbody::m_mass);
    t.Field("m_useGravity", &Rigidbody::m_useGravity);
    t.Field("m_isKinematic", &Rigidbody::m_isKinematic);
}

void Physics::IgnoreCollision(Collider*, Collider*, bool) {}
bool Physics::GetIgnoreCollision(Collider*, Collider*) { return false; }
Vec3 Physics::gravity() { return {0.0f, -9.81f, 0.0f}; }

void RegisterPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Register<Collider, Component>("Collider");
    r.Register<BoxCollider, Collider>("BoxCollider");
    r.Register<Rigidbody, Component>("Rigidbody");
}

}  // namespace engine
