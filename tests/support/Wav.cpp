/*
 * Builds a WAV file in memory, header first and then the samples, each number written low byte
 * first whatever the host's byte order.
 */
#include "support/Wav.h"

namespace support {

std::string Wav(size_t samples, uint32_t rate, const std::function<int16_t(size_t)>& sample) {
    const auto dataBytes = static_cast<uint32_t>(2 * samples);
    std::string d;
    d.reserve(44 + dataBytes);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) d += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        d += static_cast<char>(v & 0xff);
        d += static_cast<char>(v >> 8);
    };
    d += "RIFF";
    // Counts all bytes after this field: 100 samples give 200 data bytes, 236 here and 244 in
    // total.
    u32(36 + dataBytes);
    d += "WAVEfmt ";
    u32(16);  // format chunk size
    u16(1);   // PCM
    u16(1);   // channels
    u32(rate);
    u32(rate * 2);  // bytes per second
    u16(2);         // bytes per frame
    u16(16);        // bits per sample
    d += "data";
    u32(dataBytes);
    if (!sample) {
        d.resize(d.size() + dataBytes, '\0');
        return d;
    }
    // The cast keeps the bit pattern, so -1 is written as ff ff.
    for (size_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(sample(i)));
    return d;
}

}  // namespace support
