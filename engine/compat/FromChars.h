#pragma once
// Floating-point std::from_chars where the standard library has it, else the same contract
// (no leading blanks or '+', no "0x" prefix, "C" decimal point, ERANGE as
// result_out_of_range) on strtof/strtod. The web toolchain's library only parses integers.
#include <charconv>
#include <system_error>

namespace engine::compat {

// The strtod-based reading, also compiled where the library has its own (so it is tested).
std::from_chars_result FromCharsByStrtod(const char* first, const char* last, float& value);
std::from_chars_result FromCharsByStrtod(const char* first, const char* last, double& value);

#if defined(__cpp_lib_to_chars)
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#else
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return FromCharsByStrtod(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return FromCharsByStrtod(first, last, value);
}
#endif

}  // namespace engine::compat
