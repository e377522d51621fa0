// The OpenAL device. Only core AL 1.1 / ALC calls are used, which the web build's OpenAL has too.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr size_t kMaxSources = 24;  // voices heard at once; the oldest one-shot gives way

// Plays voices on a small pool of OpenAL sources that are created on demand and then reused. Each
// clip is uploaded once into a buffer kept under its uid. A source remembers the voice it plays,
// with 0 meaning free, and calls for a voice that no longer has a source do nothing. The object
// owns the device and context, and the context must be current whenever its methods run.
class OpenAlDevice : public AudioDevice {
public:
    OpenAlDevice(ALCdevice* device, ALCcontext* context) : m_device(device), m_context(context) {}
    ~OpenAlDevice() override {
        // The order matters: OpenAL refuses to delete a buffer still attached to a source, so the
        // sources go first. The context must be released as current before it is destroyed, and
        // destroyed before its device is closed.
        for (auto& s : m_sources) alSourceStop(s.id);
        for (auto& s : m_sources) alDeleteSources(1, &s.id);
        for (auto& [uid, b] : m_buffers) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }

    bool hasOutput() const override { return true; }
    std::string name() const override {
        const ALCchar* n = alcGetString(m_device, ALC_DEVICE_SPECIFIER);
        return n ? n : "OpenAL";
    }

    void Start(uint64_t voice, const AudioClip& clip, float gain, bool loop) override {
        // The buffer comes first, so a clip that cannot be uploaded does not take a source away
        // from another voice.
        ALuint buffer = BufferOf(clip);
        if (!buffer) return;
        Source* s = FreeSource();
        if (!s) return;
        s->voice = voice;
        s->loop = loop;
        // A reused source may still be playing, and OpenAL does not allow its buffer to be changed
        // until it is stopped.
        alSourceStop(s->id);
        alSourcei(s->id, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s->id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(s->id, AL_GAIN, gain);
        alSourcePlay(s->id);
    }

    void SetGain(uint64_t voice, float gain) override {
        if (Source* s = SourceOf(voice)) alSourcef(s->id, AL_GAIN, gain);
    }
    void Stop(uint64_t voice) override {
        if (Source* s = SourceOf(voice)) {
            alSourceStop(s->id);
            s->voice = 0;
        }
    }
    void SetMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }

private:
    struct Source {
        ALuint id = 0;
        uint64_t voice = 0;
        bool loop = false;
    };

    ALuint BufferOf(const AudioClip& clip) {
        auto it = m_buffers.find(clip.uid());
        if (it != m_buffers.end()) return it->second;
        ALuint b = 0;
        // Clears any older error, so that the check after the upload sees only what these calls
        // caused.
        alGetError();
        alGenBuffers(1, &b);
        alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                     static_cast<ALsizei>(clip.samples().size() * sizeof(int16_t)), clip.sampleRate());
        if (alGetError() != AL_NO_ERROR) {
            Log::Error("audio: cannot load the sound {} into OpenAL", clip.file());
            alDeleteBuffers(1, &b);
            b = 0;
        }
        // A failure is stored too, as 0: later starts of that clip return early without another
        // upload or log line.
        m_buffers[clip.uid()] = b;
        return b;
    }

    Source* SourceOf(uint64_t voice) {
        for (auto& s : m_sources)
            if (s.voice == voice) return &s;
        return nullptr;
    }

    // Looks for a free or finished source, then adds one while there are fewer than 24, then takes
    // one from a one-shot. The pointer goes into m_sources and is valid only until the next
    // push_back.
    Source* FreeSource() {
        for (auto& s : m_sources) {
            if (s.voice == 0) return &s;
            ALint state = 0;
            alGetSourcei(s.id, AL_SOURCE_STATE, &state);
            // A one-shot can run out before the audio system calls Stop for it. Its source is
            // reusable at once, and since Start overwrites the voice, that late Stop finds no
            // match and cannot cut off the new sound.
            if (state == AL_STOPPED && !s.loop) return &s;
        }
        if (m_sources.size() < kMaxSources) {
            Source s;
            alGenSources(1, &s.id);
            // Relative to the listener at the default position of zero, so sounds are neither
            // panned nor weakened by distance.
            alSourcei(s.id, AL_SOURCE_RELATIVE, AL_TRUE);
            m_sources.push_back(s);
            return &m_sources.back();
        }
        // Loops are never cut off. If all 24 sources are looping, the result is null and Start
        // drops the new sound.
        for (auto& s : m_sources)
            if (!s.loop) return &s;
        return nullptr;
    }

    ALCdevice* m_device;
    ALCcontext* m_context;
    std::vector<Source> m_sources;
    std::unordered_map<uint64_t, ALuint> m_buffers;
};

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Whether a sound output can exist at all: a sound card, or a sound server's socket. Probing
// OpenAL without one only fills the console with the sound library's complaints.
bool AnyOutputCanExist() {
    // With an error code, exists reports an unreadable path as false instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (std::getenv("PULSE_SERVER")) return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (!run) return false;
    for (const char* sock : {"pulse/native", "pipewire-0"})
        if (std::filesystem::exists(std::filesystem::path(run) / sock, ec)) return true;
    return false;
}
#else
bool AnyOutputCanExist() {
    return true;
}
#endif

}  // namespace

// Never returns null: each failure gives a null device that carries the reason for its log line.
std::unique_ptr<AudioDevice> CreateAudioDevice(bool wanted) {
    if (!wanted) return std::make_unique<NullAudioDevice>("headless run");
    if (!AnyOutputCanExist()) return std::make_unique<NullAudioDevice>("no sound card or sound server");
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return std::make_unique<NullAudioDevice>("no sound output could be opened");
    ALCcontext* context = alcCreateContext(device, nullptr);
    // AL calls act on the current context, so this has to succeed before the device object is
    // used. On failure the context, if any, and the device are released here, as no object owns
    // them yet.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return std::make_unique<NullAudioDevice>("the sound output has no usable context");
    }
    auto d = std::make_unique<OpenAlDevice>(device, context);
    Log::Info("audio: playing through {}", d->name());
    return d;
}

}  // namespace engine
