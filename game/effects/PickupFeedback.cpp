#include "game/effects/PickupFeedback.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "game/effects/Burst.h"
#include "game/effects/VehicleFeedback.h"
#include "game/vehicles/VehicleTags.h"

void PickupFeedback::OnContactBegin(engine::Collider& other) {
    if (!IsPlayerTag(other.tag()) || m_taken) return;
    m_taken = true;
    m_takenAt = engine::Time::time();
    m_takenPosition = transform().position();
    auto* feel = other.sceneObject().GetComponent<VehicleFeedback>();
    // One chime and one pop for a row of diamonds taken at once, not a stack of them.
    m_cue = !feel || feel->TakePickupCue();
    m_taker = feel;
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

bool PickupFeedback::showsPop() const {
    if (!m_taken || !m_cue) return false;
    double age = engine::Time::time() - m_takenAt;
    if (age >= kPopSeconds) return false;
    // A newer pop of the same vehicle takes over.
    if (const VehicleFeedback* feel = m_taker.get(); feel && feel->lastPickupCue() > m_takenAt + 1e-9)
        return false;
    return true;
}

float PickupFeedback::PopSize() {
    float h = static_cast<float>(engine::Screen::height()), w = static_cast<float>(engine::Screen::width());
    return std::min(h * 0.04f, w * 0.075f);
}

void PickupFeedback::PreparePopAtlases() {
    // The pop grows from 0.7 to 1 times its size: the atlases of both ends cover every size
    // between, and they are baked before the race rather than at the first diamond.
    float size = PopSize();
    if (size == m_preparedSize) return;
    m_preparedSize = size;
    engine::FontCache::Instance().ForLabel(true, size * 0.7f);
    engine::FontCache::Instance().ForLabel(true, size);
}

void PickupFeedback::OnDrawGui() {
    PreparePopAtlases();
    if (!showsPop()) return;
    float age = static_cast<float>(engine::Time::time() - m_takenAt);
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // Rises a unit and fades in its last third; grows a little as it pops.
    engine::Vec3 p = cam->WorldToScreenPoint(m_takenPosition + engine::Vec3(0.4f, 0.3f + age, 0));
    float h = static_cast<float>(engine::Screen::height()), w = static_cast<float>(engine::Screen::width());
    float size = PopSize() * (age < 0.12f ? 0.7f + 2.5f * age : 1.0f);
    float alpha = age < kPopSeconds * 0.66f ? 1.0f : (kPopSeconds - age) / (kPopSeconds * 0.34f);
    engine::LabelStyle outline;
    outline.fontSize = size;
    outline.bold = true;
    outline.alignment = engine::TextAlignment::MiddleCenter;
    outline.color = {0.12f, 0.09f, 0.2f, alpha};
    engine::LabelStyle style = outline;
    style.color = {1.0f, 0.9f, 0.25f, alpha};
    // About four letters wide; kept whole on the screen.
    float boxW = size * 4.2f;
    float x = std::clamp(p.x - boxW / 2, 2.0f, std::max(2.0f, w - boxW - 2.0f));
    float top = h - p.y - size;
    engine::Rect box{x, top, boxW, size * 2};
    // The outline: the text in the dark colour at eight offsets around it, then the text.
    float o = std::max(1.0f, size * 0.07f);
    for (int k = 0; k < 8; ++k) {
        float a = k * 0.785398f;
        engine::Rect r = box;
        r.x += std::round(std::cos(a) * o);
        r.y += std::round(std::sin(a) * o);
        engine::Gui::Label(r, m_popText, outline);
    }
    engine::Gui::Label(box, m_popText, style);
}

void PickupFeedback::Describe(engine::TypeBuilder<PickupFeedback>& t) {
    t.Field("m_sound", &PickupFeedback::m_sound);
    t.Field("m_popText", &PickupFeedback::m_popText);
    t.Field("m_glitterColors", &PickupFeedback::m_glitterColors);
}
