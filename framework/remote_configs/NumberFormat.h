#pragma once
// The symbols a culture uses to write numbers, as far as parsing needs them.
#include <locale>
#include <string>

namespace Tavok::Core::RemoteConfigs {

struct NumberFormat {
    std::string decimalSeparator = ".";
    std::string groupSeparator = ",";
    std::string negativeSign = "-";
    std::string positiveSign = "+";

    // Independent of any culture: "." decimal point, "," group separator.
    static NumberFormat Invariant() { return {}; }
    // The symbols of the global C++ locale (std::locale()), the process's current culture.
    static NumberFormat Current();
    static NumberFormat FromLocale(const std::locale& locale);
};

// Parses a floating-point number written in `format`: leading and trailing white space, a
// leading sign, group separators in the integer part, a decimal separator and an exponent
// ("e" or "E", optional sign, digits) are accepted. Values beyond the float range fail;
// values too small for it give 0. False (and 0) when the text is not such a number.
bool ParseFloat(const std::string& text, const NumberFormat& format, float& value);

}  // namespace Tavok::Core::RemoteConfigs
