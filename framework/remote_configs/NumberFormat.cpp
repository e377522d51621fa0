/*
 * Reads a float from text by the separators and signs of a given format. ParseFloat walks the text
 * once with a Cursor: blanks, sign, integer part, fraction, exponent, blanks. It collects the
 * digits without their point, tracks where the point belongs, and rebuilds a plain form for
 * FromChars, so the conversion does not depend on the format. Text left over at the end makes the
 * parse fail.
 */
#include "framework/remote_configs/NumberFormat.h"

#include <charconv>
#include <cmath>

#include "engine/compat/FromChars.h"

namespace Tavok::Core::RemoteConfigs {

NumberFormat NumberFormat::Current() {
    return FromLocale(std::locale());
}

NumberFormat NumberFormat::FromLocale(const std::locale& locale) {
    NumberFormat f;
    const auto& punct = std::use_facet<std::numpunct<char>>(locale);
    // Only the two separators come from the locale; the signs keep the values a new NumberFormat
    // has.
    f.decimalSeparator = std::string(1, punct.decimal_point());
    f.groupSeparator = std::string(1, punct.thousands_sep());
    return f;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Cursor {
    const std::string& s;
    size_t i = 0;
    bool At(const std::string& token) const {
        // An empty token never matches, so a format with an empty sign or separator consumes
        // nothing for it.
        return !token.empty() && s.compare(i, token.size(), token) == 0;
    }
    bool Eat(const std::string& token) {
        if (!At(token)) return false;
        i += token.size();
        return true;
    }
    bool Done() const { return i >= s.size(); }
    char Peek() const { return Done() ? '\0' : s[i]; }
};

}  // namespace

bool ParseFloat(const std::string& text, const NumberFormat& format, float& value) {
    // A failed parse leaves 0 here, not the caller's old value.
    value = 0.0f;
    Cursor c{text};
    while (!c.Done() && IsBlank(c.Peek())) ++c.i;

    bool negative = false;
    if (c.Eat(format.negativeSign))
        negative = true;
    else
        c.Eat(format.positiveSign);

    std::string mantissa;  // digits only; the decimal point sits after `intDigits` of them
    size_t intDigits = 0;
    bool anyDigit = false;
    for (;;) {
        if (IsDigit(c.Peek())) {
            mantissa += c.Peek();
            ++c.i;
            ++intDigits;
            anyDigit = true;
        } else if (anyDigit && format.groupSeparator != format.decimalSeparator &&
                   c.Eat(format.groupSeparator)) {
            // group separators are allowed anywhere after the first digit of the integer part
        } else {
            break;
        }
    }
    if (c.Eat(format.decimalSeparator)) {
        while (IsDigit(c.Peek())) {
            mantissa += c.Peek();
            ++c.i;
            anyDigit = true;
        }
    }
    if (!anyDigit) return false;

    long long exponent = 0;
    if (c.Peek() == 'e' || c.Peek() == 'E') {
        ++c.i;
        bool expNegative = false;
        if (c.Eat(format.negativeSign) || c.Eat("-"))
            expNegative = true;
        else if (!c.Eat(format.positiveSign))
            c.Eat("+");
        if (!IsDigit(c.Peek())) return false;
        while (IsDigit(c.Peek())) {
            // Stops growing once it has reached a million, while further digits are still
            // consumed, so a long exponent cannot overflow.
            if (exponent < 1000000) exponent = exponent * 10 + (c.Peek() - '0');
            ++c.i;
        }
        if (expNegative) exponent = -exponent;
    }
    while (!c.Done() && IsBlank(c.Peek())) ++c.i;
    if (!c.Done()) return false;

    // Strip leading zeros; an all-zero mantissa is 0 whatever the exponent.
    size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    // Decimal magnitude: the value lies in [10^(order-1), 10^order).
    long long order = static_cast<long long>(intDigits) - static_cast<long long>(first) + exponent;
    if (order > 40) return false;  // beyond the float range
    if (order < -50) {             // below the smallest float
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    // With ',' as group separator "1,234.5" has the digits 12345 and order 4, giving 0.12345e4.
    // "0.005" has the digits 0005, one of them before the point and three leading zeros, so order
    // is 1 - 3 = -2, giving 0.5e-2.
    std::string normal = "0." + mantissa.substr(first) + "e" + std::to_string(order);
    float parsed = 0.0f;
    auto [end, ec] = engine::compat::FromChars(normal.data(), normal.data() + normal.size(), parsed);
    if (ec == std::errc::result_out_of_range) {
        // The error code covers both ends of the range; the order tells a value that is too large,
        // which fails, from one that is too small, which becomes 0.
        if (order > 0) return false;
        parsed = 0.0f;
    } else if (ec != std::errc() || end != normal.data() + normal.size()) {
        return false;
    }
    if (std::isinf(parsed)) return false;
    value = negative ? -parsed : parsed;
    return true;
}

}  // namespace Tavok::Core::RemoteConfigs
