/*
 * Shortens numbers for display, strips prefixes and suffixes, and turns Pascal case into kebab
 * case. The ToFormatedValue overloads all pass a 64-bit integer to Format64, and both Remove
 * methods share EqualRange for the comparison. Decimal point, case folding and blank trimming
 * follow the global C++ locale at the time of the call, so results can change with it.
 */
#include "framework/core/utils/StringUtils.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fmt/format.h>
#include <pcre2.h>

#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <stdexcept>

namespace {

std::string FormatTwoDecimals(float x, const char* suffix) {
    std::string s = fmt::format("{:.2f}", x);
    // Without its L option fmt writes a '.' whatever the locale, so the locale's own point is put
    // in afterwards.
    char point = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
    for (char& c : s)
        if (c == '.') c = point;
    return s + suffix;
}

std::string Format64(int64_t v) {
    float x = static_cast<float>(v);
    // Millions are tested first, as they would pass the thousands test too: 1234567 gives 1.234567
    // and so "1.23M". A negative value gives a negative quotient, fails both tests and is written
    // in full.
    if (x / StringUtils::C_MILLION >= 1) return FormatTwoDecimals(x / StringUtils::C_MILLION, "M");
    if (x / StringUtils::C_THOUSAND >= 1) return FormatTwoDecimals(x / StringUtils::C_THOUSAND, "K");
    return std::to_string(v);
}

bool IgnoresCase(StringComparison c) {
    return c == StringComparison::OrdinalIgnoreCase || c == StringComparison::CurrentCultureIgnoreCase ||
           c == StringComparison::InvariantCultureIgnoreCase;
}

// The caller must have checked that b fits into a at this position. Culture, invariant and ordinal
// kinds are treated alike; only ignoring case makes a difference, and then single bytes are
// folded.
bool EqualRange(const std::string& a, size_t from, const std::string& b, StringComparison c) {
    if (!IgnoresCase(c)) return a.compare(from, b.size(), b) == 0;
    const auto& ct = std::use_facet<std::ctype<char>>(std::locale());
    for (size_t i = 0; i < b.size(); ++i)
        if (ct.tolower(a[from + i]) != ct.tolower(b[i])) return false;
    return true;
}

struct Pattern {
    pcre2_code* code = nullptr;
    Pattern() {
        int err = 0;
        PCRE2_SIZE off = 0;
        // A hyphen goes before a capital that is followed by a small letter or comes after one,
        // but not at the start: "getHTTPCode" breaks at H and at Co, giving "get-HTTP-Code".
        static const char kPattern[] = "(?<!^)([A-Z][a-z]|(?<=[a-z])[A-Z])";
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, 0, &err, &off,
                             nullptr);
    }
    ~Pattern() { pcre2_code_free(code); }
};

}  // namespace

std::string StringUtils::ToFormatedValue(int value) {
    return Format64(value);
}
std::string StringUtils::ToFormatedValue(long value) {
    return Format64(value);
}
std::string StringUtils::ToFormatedValue(long long value) {
    return Format64(value);
}
std::string StringUtils::ToFormatedValue(double value) {
    int64_t v;
    // NaN and the two ends are handled before the cast, which is undefined for values that do not
    // fit.
    if (std::isnan(value))
        v = 0;
    else if (value >= 9223372036854775807.0)
        v = std::numeric_limits<int64_t>::max();
    else if (value <= -9223372036854775808.0)
        v = std::numeric_limits<int64_t>::min();
    else
        v = static_cast<int64_t>(value);  // truncates towards zero
    return Format64(v);
}

std::string StringUtils::RemoveSuffix(const std::string& str, const std::string& suffix,
                                      StringComparison comparisonType) {
    // The length test comes first, as the subtraction would wrap round for a suffix longer than
    // the text.
    if (suffix.size() > str.size() || !EqualRange(str, str.size() - suffix.size(), suffix, comparisonType))
        return str;
    return str.substr(0, str.size() - suffix.size());
}

std::string StringUtils::RemovePrefix(const std::string& str, const std::string& prefix,
                                      StringComparison comparisonType) {
    if (prefix.size() > str.size() || !EqualRange(str, 0, prefix, comparisonType)) return str;
    return str.substr(prefix.size());
}

std::string StringUtils::PascalToKebabCase(const std::string& str) {
    if (str.empty()) return str;
    static const Pattern pattern;
    if (!pattern.code) throw std::logic_error("PascalToKebabCase: pattern failed to compile");
    static const char kReplacement[] = "-$1";
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> md(
        pcre2_match_data_create_from_pattern(pattern.code, nullptr), pcre2_match_data_free);
    // Each match uses at least one letter and adds one hyphen, so twice the length plus some room
    // holds the result and its terminating zero.
    std::string out(str.size() * 2 + 16, '\0');
    for (;;) {
        PCRE2_SIZE len = out.size();
        int rc = pcre2_substitute(pattern.code, reinterpret_cast<PCRE2_SPTR>(str.data()), str.size(), 0,
                                  PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, md.get(),
                                  nullptr, reinterpret_cast<PCRE2_SPTR>(kReplacement), PCRE2_ZERO_TERMINATED,
                                  reinterpret_cast<PCRE2_UCHAR*>(out.data()), &len);
        // With the overflow option, len now holds the size needed for another try.
        if (rc == PCRE2_ERROR_NOMEMORY) {
            out.resize(len + 1);
            continue;
        }
        if (rc < 0) throw std::runtime_error("PascalToKebabCase: substitution failed");
        out.resize(len);
        break;
    }
    const auto& ct = std::use_facet<std::ctype<char>>(std::locale());
    size_t b = 0, e = out.size();
    while (b < e && ct.is(std::ctype_base::space, out[b])) ++b;
    while (e > b && ct.is(std::ctype_base::space, out[e - 1])) --e;
    std::string r = out.substr(b, e - b);
    for (char& c : r) c = ct.tolower(c);
    return r;
}
