#include "game/vehicles/VehicleRig.h"

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/SpriteMask.h"

void VehicleRig::Move(float dt) {
    if (!m_isStartLevel) return;
    if (engine::SceneObject* hub = m_drillSpawnCentre.get())
        hub->transform().Rotate(engine::Vec3(0, 1, 0), m_rotateSpeed * dt, engine::Space::Self);
    engine::Transform& t = transform();
    t.SetPosition(t.position() + engine::Vec3(0.0f, -m_speed * dt, 0.0f));
}

void VehicleRig::SetParticleActive(bool active) {
    if (engine::SceneObject* p = m_particle.get()) p->SetActive(active);
}

void VehicleRig::ShowDug(engine::SceneObject& cell) {
    if (auto* mask = cell.GetComponent<engine::SpriteMask>()) mask->SetEnabled(true);
}

void VehicleRig::OnContactEnd(engine::Collider& other) {
    if (other.CompareTag("obstacle")) {
        m_rotateSpeed = kRestoredRotateSpeed;
        SetParticleActive(true);
    }
}
