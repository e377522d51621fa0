/*
 * Relies on the enable callback alone, so starting the clip needs no polling or per-frame state.
 */
#include "game/effects/SoundOnShow.h"

#include "engine/audio/AudioSystem.h"

void SoundOnShow::OnEnable() {
    engine::Audio::PlayOneShot(m_clip, m_gain);
}

void SoundOnShow::Describe(engine::TypeBuilder<SoundOnShow>& t) {
    t.Field("m_clip", &SoundOnShow::m_clip);
    t.Field("m_gain", &SoundOnShow::m_gain);
}
