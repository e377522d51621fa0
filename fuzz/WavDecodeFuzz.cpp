// Fuzzes WAV decoding: any bytes give a clip within the length limit or a reason, never a
// crash or a read past the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::AudioClip clip;
    std::string why;
    if (clip.DecodeWav(data, size, &why)) {
        if (clip.channels() < 1 || clip.channels() > 2) std::abort();
        if (clip.duration() > engine::AudioClip::kMaxSeconds) std::abort();
        if (clip.samples().size() * 2 > size) std::abort();  // every sample came from the input
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
