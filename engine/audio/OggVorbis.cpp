// Ogg Vorbis clips: the whole file decoded to 16-bit PCM at load with stb_vorbis (no stdio,
// the file read here), on every platform alike.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/audio/AudioClip.h"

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
    int channels = 0, rate = 0;
    short* out = nullptr;
    int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &out);
    if (frames < 0 || !out) {
        std::free(out);
        return fail("not a readable Ogg Vorbis stream");
    }
    if (channels < 1 || channels > 2 || rate <= 0) {
        std::free(out);
        return fail("only mono or stereo Vorbis is supported");
    }
    std::vector<int16_t> samples(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    std::free(out);
    SetSamples(std::move(samples), channels, rate);
    return true;
}

bool AudioClip::LoadOgg(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
    auto bytes = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot read its size");
    if (bytes > kMaxOggBytes) return fail("larger than a sound may be");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open it");
    std::vector<unsigned char> data(static_cast<size_t>(bytes));
    if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        return fail("cannot read it");
    return DecodeOggVorbis(data.data(), data.size(), error);
}

}  // namespace engine
