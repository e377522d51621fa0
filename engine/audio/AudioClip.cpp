/*
 * Turns WAV bytes into 16-bit samples and fills an audio clip when its asset is loaded. LoadWav
 * reads a file itself, while OnAssetLoaded gets the bytes through the asset reader and picks the
 * WAV or the Ogg Vorbis decoder by extension. DecodeWav walks the chunks and calls SetSamples only
 * after its checks have passed, so a failed decode leaves the clip's earlier samples, channels and
 * rate as they were.
 */
#include "engine/audio/AudioClip.h"

#include <fmt/format.h>

#include <cstring>
#include <filesystem>

#include "engine/core/DataFile.h"

namespace engine {

namespace {
uint64_t NextClipUid() {
    static uint64_t next = 0;
    return ++next;
}

// Little-endian, built byte by byte, so neither the host's byte order nor the alignment of p
// matters. The top byte is widened first because 0x80 or more shifted by 24 does not fit a signed
// int. Bytes 44 AC 00 00 give 0xAC44, or 44100.
uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

AudioClip::AudioClip() : m_uid(NextClipUid()) {}

// Samples are interleaved, so 88200 of them in stereo at 44100 Hz last 1 second. A rate or channel
// count of zero or less gives 0 instead of a division by zero.
double AudioClip::duration() const {
    if (m_sampleRate <= 0 || m_channels <= 0) return 0.0;
    return static_cast<double>(m_samples.size()) / m_channels / m_sampleRate;
}

void AudioClip::SetSamples(std::vector<int16_t> samples, int channels, int sampleRate) {
    m_samples = std::move(samples);
    m_channels = channels;
    m_sampleRate = sampleRate;
}

bool AudioClip::LoadWav(const std::string& path, std::string* error) {
    std::string bytes, reason;
    if (DataFile::Read(path, kMaxFileBytes, bytes, reason) != DataFile::Status::Ok) {
        if (error) *error = reason;
        return false;
    }
    return DecodeWav(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
}

bool AudioClip::DecodeWav(const unsigned char* bytes, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    struct View {
        const unsigned char* p;
        size_t n;
        const unsigned char* data() const { return p; }
        size_t size() const { return n; }
    } data{bytes, size};
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
        std::memcmp(data.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    int channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= data.size()) {
        const unsigned char* chunk = data.data() + pos;
        uint32_t size = U32(chunk + 4);
        size_t body = pos + 8;
        // The loop condition keeps body within the data, so this subtraction cannot wrap; body +
        // size could, where size_t has 32 bits.
        if (size > data.size() - body) return fail("a chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail("format chunk too short");
            uint16_t format = U16(data.data() + body);
            channels = U16(data.data() + body + 2);
            rate = static_cast<int>(U32(data.data() + body + 4));
            bits = U16(data.data() + body + 14);
            if (format != 1 || bits != 16 || channels < 1 || channels > 2)
                return fail("only 16-bit PCM, mono or stereo, is supported");
            // A stored rate of 3000000000 turns negative as an int, so the message reads the
            // unsigned value again.
            if (rate < kMinSampleRate || rate > kMaxSampleRate)
                return fail(fmt::format("a sample rate of {} Hz, outside {} to {} Hz",
                                        U32(data.data() + body + 4), kMinSampleRate, kMaxSampleRate));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Channels and rate are still 0 here without a format chunk, and the length below
            // divides by both.
            if (!haveFormat) return fail("sample data before the format chunk");
            double seconds = static_cast<double>(size / 2) / channels / rate;
            if (seconds > kMaxSeconds)
                return fail(
                    fmt::format("{:.0f} s of sound, more than the limit of {:.0f} s", seconds, kMaxSeconds));
            std::vector<int16_t> s(size / 2);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = static_cast<int16_t>(U16(data.data() + body + 2 * i));
            SetSamples(std::move(s), channels, rate);
            return true;
        }
        // Chunks are padded to an even length that the size field leaves out: a 5-byte body moves
        // pos on by 6.
        pos = body + size + (size & 1);
    }
    return fail("no sample data");
}

void AudioClip::OnAssetLoaded(const std::string& root, const std::string& file) {
    if (m_file.empty())
        throw AssetError(fmt::format("{}: field 'm_file': an audio clip needs a WAV file", file));
    // Errors from the read and from the decoder both end in the catch below, which adds the asset
    // file and the field to the message.
    try {
        AssetFileBytes wav = ReadAssetFile(root, m_file, "sound file", kMaxFileBytes);
        std::string why;
        const auto* data = reinterpret_cast<const unsigned char*>(wav.bytes.data());
        bool ogg = std::filesystem::path(m_file).extension() == ".ogg";
        if (!(ogg ? DecodeOggVorbis(data, wav.bytes.size(), &why) : DecodeWav(data, wav.bytes.size(), &why)))
            throw AssetError(fmt::format("{}: {}", wav.path, why));
    } catch (const AssetError& e) {
        throw AssetError(fmt::format("{}: field 'm_file': cannot load sound: {}", file, e.what()));
    }
}

void AudioClip::Describe(TypeBuilder<AudioClip>& t) {
    t.Field("m_file", &AudioClip::m_file);
}

}  // namespace engine
