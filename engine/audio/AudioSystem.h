#pragma once
// The engine's audio interface: play a clip once or looped with a gain, change the gain of a
// playing voice, stop it, and a master mute. The engine owns one; it starts on the null device
// and the executable hands it the real one.
//
// The system keeps the list of voices itself (one-shots end after their clip's length in
// game time), so what plays is the same, and testable, whatever the device.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

class AudioSystem {
public:
    struct Voice {
        uint64_t id = 0;
        std::shared_ptr<AudioClip> clip;
        float gain = 1.0f;
        bool loop = false;
        double start = 0;
        double end = 0;  // one-shots: when the clip is over
    };

    AudioSystem();
    ~AudioSystem();

    void SetDevice(std::unique_ptr<AudioDevice> device);
    // Hands the voices over to a device opened while the game runs (a browser opens its sound
    // output at the first touch): looped voices go on playing on it, one-shots end.
    void MoveToDevice(std::unique_ptr<AudioDevice> device);
    AudioDevice& device() { return *m_device; }

    // One-shots of one clip started within this many seconds of each other are heard as one.
    static constexpr double kMergeWindow = 0.05;

    // A voice id (0 when the clip is null or empty). A one-shot of a clip that already started a
    // one-shot less than kMergeWindow ago joins that voice instead (its id is returned and it
    // plays at the larger of the two gains): the same sound started together by several
    // sources, a row of crates hit at once, is one sound at its own level, not a stack of copies
    // that adds up to several times its loudness.
    uint64_t PlayOneShot(std::shared_ptr<AudioClip> clip, float gain = 1.0f);
    uint64_t PlayLooped(std::shared_ptr<AudioClip> clip, float gain = 1.0f);
    void SetGain(uint64_t voice, float gain);
    void Stop(uint64_t voice);
    void StopAll();
    bool IsPlaying(uint64_t voice) const;
    const Voice* Find(uint64_t voice) const;
    const std::vector<Voice>& voices() const { return m_voices; }

    void SetMuted(bool muted);
    bool muted() const { return m_muted; }
    // What reaches the speaker: 0 while muted or paused, else 1.
    float masterGain() const { return m_master; }
    // How loud a voice is heard (its gain times the master gain; 0 when not playing).
    float AudibleGain(uint64_t voice) const;

    // Once a frame: ends finished one-shots; silences everything while the game is paused.
    void Update(double now, bool paused);

private:
    uint64_t Play(std::shared_ptr<AudioClip> clip, float gain, bool loop);
    void ApplyMaster();

    std::unique_ptr<AudioDevice> m_device;
    std::vector<Voice> m_voices;
    uint64_t m_nextId = 0;
    double m_now = 0;
    bool m_muted = false, m_paused = false;
    float m_master = 1.0f;
};

// Facade over the current engine's audio system.
struct Audio {
    static uint64_t PlayOneShot(std::shared_ptr<AudioClip> clip, float gain = 1.0f);
    static uint64_t PlayLooped(std::shared_ptr<AudioClip> clip, float gain = 1.0f);
    static void SetGain(uint64_t voice, float gain);
    static void Stop(uint64_t voice);
    static void SetMuted(bool muted);
    static bool muted();
};

}  // namespace engine
