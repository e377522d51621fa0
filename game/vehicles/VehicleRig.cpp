/*
 * Moves a vehicle in physics steps, draws it between them and answers its contacts. BeginStep and
 * OnLateUpdate share m_shownBetween, which tells whether the transform holds the drawn position or
 * the race's own. BeginStep has to run before Move, or the drawn offset would leak into the race.
 * Contacts reach the motion through the spin speed, which Move reads on its next call.
 */
#include "game/vehicles/VehicleRig.h"

#include "engine/core/Engine.h"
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

void VehicleRig::BeginStep() {
    engine::Transform& t = transform();
    if (m_shownBetween) {
        m_shownBetween = false;
        t.SetPosition(m_racePosition);
    }
    m_stepStart = t.position();
}

void VehicleRig::OnLateUpdate() {
    engine::Transform& t = transform();
    // On a second frame without a step between, the transform holds a drawn position, which must
    // not be taken for the race's.
    if (!m_shownBetween) m_racePosition = t.position();  // steps ran since: the race's position
    const float f = engine::Engine::Current()->stepFraction();
    // Equals the step's start plus f of its motion: from y = 0 to y = -0.02 with f = 0.25, this
    // gives -0.02 + 0.015 = -0.005.
    const engine::Vec3 shown = m_racePosition + (m_racePosition - m_stepStart) * (f - 1.0f);
    // Only while racing along a step's motion; a jump (a restart, a knock-back) is shown as it is.
    if (!m_isStartLevel || !(f > 0.0f && f < 1.0f) || glm::length(m_racePosition - m_stepStart) > 0.2f)
        return;
    m_shownBetween = true;
    t.SetPosition(shown);
}

void VehicleRig::SetParticleActive(bool active) {
    if (engine::SceneObject* p = m_particle.get()) p->SetActive(active);
}

void VehicleRig::ShowDug(engine::SceneObject& cell) {
    if (auto* mask = cell.GetComponent<engine::SpriteMask>()) mask->SetEnabled(true);
}

void VehicleRig::StopAtObstacle() {
    m_rotateSpeed = 0;
    if (m_rules.vibrate) engine::Device::Vibrate();
    if (m_rules.dustOffAtObstacle) SetParticleActive(false);
}

void VehicleRig::Dig(engine::SceneObject& cell) {
    ShowDug(cell);
    SetParticleActive(true);
}

void VehicleRig::OnContactBegin(engine::Collider& other) {
    if (m_rules.obstacleOnBegin && other.CompareTag("obstacle")) StopAtObstacle();
    if (m_rules.digOnBegin && other.CompareTag("ground")) Dig(other.sceneObject());
}

void VehicleRig::OnContactStay(engine::Collider& other) {
    // Repeated while the contact lasts, so a spin speed set meanwhile by other code drops to 0
    // again.
    if (other.CompareTag("obstacle")) StopAtObstacle();
    if (!m_rules.digOnBegin && other.CompareTag("ground")) Dig(other.sceneObject());
}

void VehicleRig::OnContactEnd(engine::Collider& other) {
    if (other.CompareTag("obstacle")) {
        m_rotateSpeed = kRestoredRotateSpeed;
        SetParticleActive(true);
    }
}
