#pragma once
// WAV files written by tests: 16-bit PCM, mono, the canonical 44-byte header.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace support {

// The bytes of a mono 16-bit WAV file of `samples` samples at `rate` Hz; sample i is
// `sample(i)`, or silence without a function.
std::string Wav(size_t samples, uint32_t rate, const std::function<int16_t(size_t)>& sample = nullptr);

}  // namespace support
