/*
 * Keeps the list of playing voices and mirrors each change to the current audio device. Play adds
 * a voice with an end time taken from the clip's length, and Update, called with the game time,
 * removes one-shots that have reached it. Which voices exist is decided here and never asked of
 * the device, so the null device gives the same list. The Audio functions at the end forward to
 * the current engine's system and need such an engine to exist.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

void NullAudioDevice::Start(uint64_t, const AudioClip&, float, bool) {
    if (m_told) return;
    m_told = true;
    Log::Info("audio: {}; the game plays without sound", m_reason);
}

AudioSystem::AudioSystem() : m_device(std::make_unique<NullAudioDevice>()) {}
AudioSystem::~AudioSystem() {
    StopAll();
}

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
    StopAll();
    m_device = device ? std::move(device) : std::make_unique<NullAudioDevice>();
    ApplyMaster();
}

// The old device must be told to stop before the assignment destroys it. Surviving loops keep
// their ids, so callers' handles stay valid, but they are started afresh on the new device.
void AudioSystem::MoveToDevice(std::unique_ptr<AudioDevice> device) {
    for (const Voice& v : m_voices) m_device->Stop(v.id);
    m_device = device ? std::move(device) : std::make_unique<NullAudioDevice>();
    std::erase_if(m_voices, [](const Voice& v) { return !v.loop; });
    for (const Voice& v : m_voices) m_device->Start(v.id, *v.clip, v.gain, true);
    // The new device has not yet heard of a mute or pause, so the master gain is sent again.
    ApplyMaster();
}

uint64_t AudioSystem::Play(std::shared_ptr<AudioClip> clip, float gain, bool loop) {
    if (!clip || clip->samples().empty()) return 0;
    Voice v;
    // Ids start at 1, which leaves 0 free to mean that nothing was started.
    v.id = ++m_nextId;
    v.clip = std::move(clip);
    v.gain = std::clamp(gain, 0.0f, 1.0f);
    v.loop = loop;
    v.start = m_now;
    // Uses v.clip because clip has been moved from. A 1.5 s one-shot started at 10.0 ends at the
    // first Update with now at 11.5 or later.
    v.end = loop ? 0 : m_now + v.clip->duration();
    m_device->Start(v.id, *v.clip, v.gain, loop);
    m_voices.push_back(std::move(v));
    return m_voices.back().id;
}

uint64_t AudioSystem::PlayOneShot(std::shared_ptr<AudioClip> clip, float gain) {
    // The window runs from the voice's first start and joining does not extend it. With a start at
    // 2.00, a call at 2.03 joins and one at 2.06 gets a new voice. Gains of 0.4 and then 0.7 play
    // at 0.7, while 0.7 and then 0.4 leave the device untouched.
    if (clip && !clip->samples().empty())
        for (Voice& v : m_voices)
            if (!v.loop && v.clip == clip && m_now - v.start < kMergeWindow) {
                const float joined = std::max(v.gain, std::clamp(gain, 0.0f, 1.0f));
                if (joined != v.gain) {
                    v.gain = joined;
                    m_device->SetGain(v.id, joined);
                }
                return v.id;
            }
    return Play(std::move(clip), gain, false);
}
uint64_t AudioSystem::PlayLooped(std::shared_ptr<AudioClip> clip, float gain) {
    return Play(std::move(clip), gain, true);
}

const AudioSystem::Voice* AudioSystem::Find(uint64_t voice) const {
    for (const Voice& v : m_voices)
        if (v.id == voice) return &v;
    return nullptr;
}

void AudioSystem::SetGain(uint64_t voice, float gain) {
    for (Voice& v : m_voices)
        if (v.id == voice) {
            v.gain = std::clamp(gain, 0.0f, 1.0f);
            m_device->SetGain(voice, v.gain);
        }
}

void AudioSystem::Stop(uint64_t voice) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.id == voice; });
    if (it == m_voices.end()) return;
    m_device->Stop(voice);
    m_voices.erase(it);
}

void AudioSystem::StopAll() {
    if (!m_device) return;
    for (const Voice& v : m_voices) m_device->Stop(v.id);
    m_voices.clear();
}

bool AudioSystem::IsPlaying(uint64_t voice) const {
    return Find(voice) != nullptr;
}

float AudioSystem::AudibleGain(uint64_t voice) const {
    const Voice* v = Find(voice);
    return v ? v->gain * m_master : 0.0f;
}

void AudioSystem::SetMuted(bool muted) {
    m_muted = muted;
    ApplyMaster();
}

// Mute and pause are separate flags, so ending a pause does not undo a mute.
void AudioSystem::ApplyMaster() {
    m_master = m_muted || m_paused ? 0.0f : 1.0f;
    m_device->SetMasterGain(m_master);
}

void AudioSystem::Update(double now, bool paused) {
    // Set before anything else because Play and PlayOneShot take their start times from it.
    m_now = now;
    if (paused != m_paused) {
        m_paused = paused;
        ApplyMaster();
    }
    for (size_t i = 0; i < m_voices.size();) {
        const Voice& v = m_voices[i];
        // Loops have an end of 0, so without the loop test they would be removed at once. After an
        // erase the next voice moves into slot i, so i stays.
        if (!v.loop && now >= v.end) {
            m_device->Stop(v.id);
            m_voices.erase(m_voices.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

uint64_t Audio::PlayOneShot(std::shared_ptr<AudioClip> clip, float gain) {
    return Engine::Current()->audio().PlayOneShot(std::move(clip), gain);
}
uint64_t Audio::PlayLooped(std::shared_ptr<AudioClip> clip, float gain) {
    return Engine::Current()->audio().PlayLooped(std::move(clip), gain);
}
void Audio::SetGain(uint64_t voice, float gain) {
    Engine::Current()->audio().SetGain(voice, gain);
}
void Audio::Stop(uint64_t voice) {
    Engine::Current()->audio().Stop(voice);
}
void Audio::SetMuted(bool muted) {
    Engine::Current()->audio().SetMuted(muted);
}
bool Audio::muted() {
    return Engine::Current()->audio().muted();
}

}  // namespace engine
