/*
 * Keeps the audio's mute state, the stored setting and the button's look in step. OnWake carries
 * the stored value to the audio; ToggleMute flips the audio's state and writes it back.
 */
#include "game/effects/MuteButton.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/settings/SettingsStore.h"

void MuteButton::OnWake() {
    engine::Engine* e = engine::Engine::Current();
    // A missing setting reads as 0, so sound starts on.
    bool muted = e->settings().GetInt(kMutedKey, 0) != 0;
    e->audio().SetMuted(muted);
    Show(muted);
}

void MuteButton::ToggleMute() {
    engine::Engine* e = engine::Engine::Current();
    bool muted = !e->audio().muted();
    e->audio().SetMuted(muted);
    e->settings().SetInt(kMutedKey, muted ? 1 : 0);
    Show(muted);
}

// Label and image are optional, each skipped when unset.
void MuteButton::Show(bool muted) {
    if (engine::Text* t = m_label.get()) t->SetText(muted ? "SOUND OFF" : "SOUND ON");
    if (engine::Image* i = m_image.get()) i->SetColor(muted ? m_offColor : m_onColor);
}

void MuteButton::Describe(engine::TypeBuilder<MuteButton>& t) {
    t.Field("m_label", &MuteButton::m_label);
    t.Field("m_image", &MuteButton::m_image);
    t.Field("m_onColor", &MuteButton::m_onColor);
    t.Field("m_offColor", &MuteButton::m_offColor);
    t.Operation("ToggleMute", &MuteButton::ToggleMute);
}
