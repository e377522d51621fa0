#include "game/effects/PickupFeedback.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Gui.h"
#include "game/effects/Burst.h"
#include "game/effects/VehicleFeedback.h"

void PickupFeedback::OnContactBegin(engine::Collider& other) {
    if (!other.CompareTag("Player") || m_taken) return;
    m_taken = true;
    m_takenAt = engine::Time::time();
    m_takenPosition = transform().position();
    auto* feel = other.sceneObject().GetComponent<VehicleFeedback>();
    // One chime and one pop for a row of diamonds taken at once, not a stack of them.
    m_cue = !feel || feel->TakePickupCue();
    if (m_cue) engine::Audio::PlayOneShot(m_sound, 0.8f);
    if (feel) feel->Boost(kTrailSeconds);
    BurstStyle glitter;
    glitter.count = 16;
    glitter.speed = 2.5f;
    glitter.size = 0.1f;
    glitter.lifetime = 0.5f;
    glitter.gravity = 0.0f;
    glitter.roundness = 1.0f;
    glitter.colors = m_glitterColors;
    SpawnBurst(m_takenPosition + engine::Vec3(0, 0, -3.2f), glitter);
}

void PickupFeedback::OnDrawGui() {
    if (!m_taken || !m_cue) return;
    float age = static_cast<float>(engine::Time::time() - m_takenAt);
    if (age >= kPopSeconds) return;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // Rises a unit and fades in its last third; grows a little as it pops.
    engine::Vec3 p = cam->WorldToScreenPoint(m_takenPosition + engine::Vec3(0.4f, 0.3f + age, 0));
    float h = static_cast<float>(engine::Screen::height());
    float size = h * 0.04f * (age < 0.12f ? 0.7f + 2.5f * age : 1.0f);
    float alpha = age < kPopSeconds * 0.66f ? 1.0f : (kPopSeconds - age) / (kPopSeconds * 0.34f);
    engine::LabelStyle shadow;
    shadow.fontSize = size;
    shadow.bold = true;
    shadow.alignment = engine::TextAlignment::MiddleCenter;
    shadow.color = {0.1f, 0.15f, 0.25f, 0.7f * alpha};
    engine::LabelStyle style = shadow;
    style.color = {1.0f, 0.92f, 0.3f, alpha};
    float w = size * 5, top = h - p.y - size;
    engine::Gui::Label({p.x - w / 2 + 2, top + 2, w, size * 2}, m_popText, shadow);
    engine::Gui::Label({p.x - w / 2, top, w, size * 2}, m_popText, style);
}

void PickupFeedback::Describe(engine::TypeBuilder<PickupFeedback>& t) {
    t.Field("m_sound", &PickupFeedback::m_sound);
    t.Field("m_popText", &PickupFeedback::m_popText);
    t.Field("m_glitterColors", &PickupFeedback::m_glitterColors);
}
