#include "game/effects/VehicleFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleEmitter.h"
#include "game/vehicles/VehicleRig.h"

void VehicleFeedback::OnStart() {
    if (m_digSound && m_digGain > 0) m_digVoice = engine::Audio::PlayLooped(m_digSound, 0.0f);
}

void VehicleFeedback::OnContactBegin(engine::Collider& other) {
    if (other.CompareTag("ground")) ++m_dugThisFrame;
}

void VehicleFeedback::OnContactStay(engine::Collider& other) {
    if (!other.CompareTag("obstacle")) return;
    m_grindUntil = engine::Time::time() + 0.06;
    // Where the drill meets the obstacle: between the vehicle's hub and the obstacle's centre.
    engine::Vec3 me = transform().position(), it = other.transform().position();
    m_grindAt = engine::Vec3(me.x + (it.x - me.x) * 0.3f, (me.y + it.y) * 0.5f, me.z - 2.7f);
}

void VehicleFeedback::OnUpdate() {
    float dt = engine::Time::deltaTime();
    auto* rig = sceneObject().GetComponent<VehicleRig>();
    bool racing = rig && rig->MIsStartLevel();
    double now = engine::Time::time();
    if (dt > 0) {
        // Cells per second, smoothed over about a fifth of a second.
        float k = 1.0f - std::exp(-dt / 0.2f);
        m_digRate += (static_cast<float>(m_dugThisFrame) / dt - m_digRate) * k;
    }
    m_dugThisFrame = 0;
    if (m_digVoice) {
        // The loop rises quickly with the digging and dies away slowly: a frame or two in
        // which few cells are touched (the cells come in rows) must not dip it.
        float target = racing ? std::clamp(m_digRate / kFullDigRate, 0.0f, 1.0f) : 0.0f;
        float seconds = target > m_digLevel ? kDigAttack : kDigRelease;
        if (dt > 0) m_digLevel += (target - m_digLevel) * (1.0f - std::exp(-dt / seconds));
        engine::Audio::SetGain(m_digVoice, m_digLevel * m_digGain);
    }
    if (engine::SceneObject* sparks = m_sparks.get()) {
        bool grinding = racing && rig->MRotateSpeed() == 0.0f && now < m_grindUntil;
        if (grinding) sparks->transform().SetPosition(m_grindAt);
        if (sparks->activeSelf() != grinding) sparks->SetActive(grinding);
    }
    if (engine::SceneObject* trail = m_trail.get()) {
        // While the boost lasts the trail streams; after it, the last puffs fade out on their own.
        bool boosting = now < m_boostUntil;
        auto* puffs = trail->GetComponent<engine::ParticleEmitter>();
        if (puffs && m_trailRate < 0) m_trailRate = puffs->rate();
        if (boosting && !trail->activeSelf()) trail->SetActive(true);
        if (puffs) puffs->SetRate(boosting ? m_trailRate : 0.0f);
        if (!boosting && trail->activeSelf() && (!puffs || puffs->aliveCount() == 0)) trail->SetActive(false);
    }
}

bool VehicleFeedback::TakePickupCue() {
    double now = engine::Time::time();
    if (now - m_lastPickupCue < kPickupCueGap) return false;
    m_lastPickupCue = now;
    return true;
}

void VehicleFeedback::Boost(float seconds) {
    m_boostUntil = std::max(m_boostUntil, engine::Time::time() + seconds);
}

void VehicleFeedback::OnDestroy() {
    if (m_digVoice) engine::Audio::Stop(m_digVoice);
    m_digVoice = 0;
}

void VehicleFeedback::Describe(engine::TypeBuilder<VehicleFeedback>& t) {
    t.Field("m_sparks", &VehicleFeedback::m_sparks);
    t.Field("m_trail", &VehicleFeedback::m_trail);
    t.Field("m_digSound", &VehicleFeedback::m_digSound);
    t.Field("m_digGain", &VehicleFeedback::m_digGain);
}
