// Ogg Vorbis clips: the whole file decoded to 16-bit PCM at load with stb_vorbis (no stdio,
// the file read here), on every platform alike.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/DataFile.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

bool AudioClip::DecodeOggVorbis(const unsigned char* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return fail("not an Ogg file");
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("file too large");
    if (size > kMaxOggBytes) return fail("larger than a sound may be");
    // One decoder reads the headers and the samples: opening a stream sets up its codebooks,
    // which costs a short clip more than decoding it.
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_memory(data, static_cast<int>(size), &err, nullptr);
    if (!v) return fail("not a readable Ogg Vorbis stream");
    struct Closer {
        stb_vorbis* v;
        ~Closer() { stb_vorbis_close(v); }
    } closer{v};
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.sample_rate < static_cast<unsigned>(kMinSampleRate) ||
        info.sample_rate > static_cast<unsigned>(kMaxSampleRate))
        return fail("a sample rate out of range");
    // The length from the last page, before anything is decoded (the decoder goes on from where
    // it was).
    const double maxFrames = kMaxSeconds * info.sample_rate;
    if (static_cast<double>(stb_vorbis_stream_length_in_samples(v)) > maxFrames)
        return fail("longer than a sound may be");
    const int channels = info.channels;
    if (channels < 1 || channels > 2) return fail("only mono or stereo Vorbis is supported");
    // Frame by frame (a frame is at most 4096 samples a channel), refused too once more than the
    // pages said comes out longer than a sound may be.
    std::vector<short> frame(static_cast<size_t>(channels) * 4096);
    std::vector<int16_t> samples;
    double frames = 0;
    for (;;) {
        int n =
            stb_vorbis_get_frame_short_interleaved(v, channels, frame.data(), static_cast<int>(frame.size()));
        if (n <= 0) break;
        frames += n;
        if (frames > maxFrames) return fail("longer than a sound may be");
        samples.insert(samples.end(), frame.begin(), frame.begin() + static_cast<ptrdiff_t>(n) * channels);
    }
    SetSamples(std::move(samples), channels, static_cast<int>(info.sample_rate));
    return true;
}

bool AudioClip::LoadOgg(const std::string& path, std::string* error) {
    std::string bytes, reason;
    if (DataFile::Read(path, kMaxOggBytes, bytes, reason) != DataFile::Status::Ok) {
        if (error) *error = reason;
        return false;
    }
    return DecodeOggVorbis(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
}

}  // namespace engine
