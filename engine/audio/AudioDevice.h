#pragma once
// What makes the sound: OpenAL where an output exists, else the null device.
//
// Devices know nothing of game time: the audio system tells them which voice starts, at
// what gain, and when it stops.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioClip;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // True when sound actually reaches a speaker.
    virtual bool hasOutput() const = 0;
    virtual std::string name() const = 0;
    virtual void Start(uint64_t voice, const AudioClip& clip, float gain, bool loop) = 0;
    virtual void SetGain(uint64_t voice, float gain) = 0;
    virtual void Stop(uint64_t voice) = 0;
    // 0 silences everything (mute); 1 is full volume.
    virtual void SetMasterGain(float gain) = 0;
};

// No output: every call is accepted and nothing is heard. Says so once, in one log line, when
// the first sound would have played (never one line per sound).
class NullAudioDevice : public AudioDevice {
public:
    explicit NullAudioDevice(std::string reason = "no audio device") : m_reason(std::move(reason)) {}
    bool hasOutput() const override { return false; }
    std::string name() const override { return "null"; }
    void Start(uint64_t voice, const AudioClip& clip, float gain, bool loop) override;
    void SetGain(uint64_t, float) override {}
    void Stop(uint64_t) override {}
    void SetMasterGain(float) override {}

private:
    std::string m_reason;
    bool m_told = false;
};

// The OpenAL device on the default output, or the null device (with the reason) when none
// opens. `wanted` false gives the null device at once (headless runs).
std::unique_ptr<AudioDevice> CreateAudioDevice(bool wanted);

}  // namespace engine
