#pragma once
// A sound: 16-bit PCM samples (mono or stereo) read from a WAV or an Ogg Vorbis file (by its
// extension, .ogg) under the assets folder; a Vorbis file is decoded whole at load.
//
//   {"type": "AudioClip", "fields": {"m_file": "Sounds/Diamond.ogg"}}
//
// A missing or unreadable file is an AssetError that names it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

namespace engine {

class AudioClip : public Asset {
public:
    AudioClip();

    // Unique for the life of the process (devices key their buffers by it).
    uint64_t uid() const { return m_uid; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    const std::vector<int16_t>& samples() const { return m_samples; }
    // Length in seconds.
    double duration() const;
    const std::string& file() const { return m_file; }

    // Reads a RIFF/WAVE file of 16-bit PCM. False (with `error` saying why) when it cannot.
    bool LoadWav(const std::string& path, std::string* error = nullptr);
    // Reads and decodes an Ogg Vorbis file (OggVorbis.cpp). False (with `error`) when it cannot.
    bool LoadOgg(const std::string& path, std::string* error = nullptr);
    // Decodes an Ogg Vorbis stream held in memory.
    bool DecodeOggVorbis(const unsigned char* data, size_t size, std::string* error = nullptr);
    // An Ogg file may not exceed this size.
    static constexpr size_t kMaxOggBytes = 16u << 20;
    // Samples made in code (tests, tools).
    void SetSamples(std::vector<int16_t> samples, int channels, int sampleRate);

    void OnAssetLoaded(const std::string& root, const std::string& file) override;
    static void Describe(TypeBuilder<AudioClip>& t);

private:
    uint64_t m_uid;
    std::string m_file;
    int m_channels = 1;
    int m_sampleRate = 22050;
    std::vector<int16_t> m_samples;
};

}  // namespace engine
