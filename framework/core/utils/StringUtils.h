#pragma once
// Number abbreviation and string trimming.
#include <cstdint>
#include <string>

enum class StringComparison {
    CurrentCulture,
    CurrentCultureIgnoreCase,
    InvariantCulture,
    InvariantCultureIgnoreCase,
    Ordinal,
    OrdinalIgnoreCase,
};

class StringUtils {
public:
    static constexpr float C_THOUSAND = 1000.0f;
    static constexpr float C_MILLION = 1000000.0f;

    // 1500 -> "1.50K", 2500000 -> "2.50M", 999 -> "999", negatives in plain decimal. The
    // decimal separator is the current (global C++) locale's.
    static std::string ToFormatedValue(int value);
    static std::string ToFormatedValue(long value);
    static std::string ToFormatedValue(long long value);
    // Truncated towards zero to a 64-bit integer first (NaN counts as 0; values beyond the
    // 64-bit range as its ends).
    static std::string ToFormatedValue(double value);

    // `str` without `suffix` when it ends with it under the comparison, `str` otherwise.
    static std::string RemoveSuffix(const std::string& str, const std::string& suffix,
                                    StringComparison comparisonType = StringComparison::Ordinal);
    static std::string RemovePrefix(const std::string& str, const std::string& prefix,
                                    StringComparison comparisonType = StringComparison::Ordinal);
    // "XMLReader" -> "xml-reader"; the empty text stays empty.
    static std::string PascalToKebabCase(const std::string& str);
};
