/*
 * Parses floating-point text with strtod or strtof while keeping to the rules of std::from_chars.
 * Both public overloads go to one template, which rejects what from_chars would not accept,
 * converts a copy, and maps the end position back to the caller's range. On an error, value is
 * left unchanged.
 */
#include "engine/compat/FromChars.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>
#if defined(__GLIBC__)
#include <locale.h>
#endif

namespace engine::compat {

namespace {

// glibc's strtod follows the C locale's decimal point: read with a fixed "C" locale. musl's
// (the web build's) always reads '.'.
#if defined(__GLIBC__)
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}
// The unnamed pointer only selects the overload, so Read can call Strtod for either type.
double Strtod(const char* s, char** end, double*) {
    return strtod_l(s, end, CLocale());
}
float Strtod(const char* s, char** end, float*) {
    return strtof_l(s, end, CLocale());
}
#else
double Strtod(const char* s, char** end, double*) {
    return std::strtod(s, end);
}
float Strtod(const char* s, char** end, float*) {
    return std::strtof(s, end);
}
#endif

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // strtod would also take blanks, '+' and hexadecimal text; from_chars takes none of them.
    if (p == last) return {first, std::errc::invalid_argument};
    unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isdigit(c) && c != '.' && std::tolower(c) != 'i' && std::tolower(c) != 'n')
        return {first, std::errc::invalid_argument};
    // The copy supplies the terminating zero that strtod needs and keeps it from reading past
    // last.
    std::string text(first, last);
    size_t digits = static_cast<size_t>(p - first);
    // Cuts hexadecimal text after its zero: "-0x1F" becomes "-0", and the returned pointer stops
    // at the x.
    if (text.size() > digits + 1 && text[digits] == '0' &&
        (text[digits + 1] == 'x' || text[digits + 1] == 'X'))
        text.resize(digits + 1);
    // strtod sets errno on a range error but does not clear it on success.
    errno = 0;
    char* end = nullptr;
    T v = Strtod(text.c_str(), &end, static_cast<T*>(nullptr));
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());
    if (errno == ERANGE) return {ptr, std::errc::result_out_of_range};
    value = v;
    return {ptr, std::errc()};
}

}  // namespace

std::from_chars_result FromCharsByStrtod(const char* first, const char* last, float& value) {
    return Read(first, last, value);
}
std::from_chars_result FromCharsByStrtod(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}

}  // namespace engine::compat
