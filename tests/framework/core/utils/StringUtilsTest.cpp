/*
 * Checks number abbreviation, the removal of prefixes and suffixes, and the change from Pascal
 * case to kebab case, mostly through tables of input and expected text. Number formatting follows
 * the global C++ locale, so those tests swap it inside a LocaleScope, which puts the old one back
 * at the end of the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <locale>

#include "framework/core/utils/StringUtils.h"

namespace {

// Only C and POSIX locales exist on the build machines, so a comma-decimal locale is built
// from a numpunct facet.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One char of value 3 asks for groups of three digits. The 1000,00K case below therefore shows
    // that the formatter leaves grouping out.
    std::string do_grouping() const override { return "\3"; }
};

class LocaleScope {
public:
    // std::locale::global returns the locale it replaces, so one call both installs the new one
    // and keeps the old one for the destructor.
    explicit LocaleScope(const std::locale& l) : m_old(std::locale::global(l)) {}
    ~LocaleScope() { std::locale::global(m_old); }

private:
    std::locale m_old;
};

TEST(StringUtilsTest, ToFormatedValueTable) {
    LocaleScope c(std::locale::classic());
    struct Case {
        long long value;
        const char* text;
    };
    // The unit is chosen before rounding: 999999 is below a million, so it stays in K, and 999.999
    // rounds to 1000.00. Negative values are not abbreviated.
    const Case cases[] = {
        {999, "999"},         {1000, "1.00K"},    {1500, "1.50K"},
        {999999, "1000.00K"}, {1000000, "1.00M"}, {2500000, "2.50M"},
        {-5000, "-5000"},     {0, "0"},           {9223372036854775807LL, "9223372013568.00M"}};
    // The last row shows the precision a 32-bit float keeps.
    for (const Case& k : cases) EXPECT_EQ(StringUtils::ToFormatedValue(k.value), k.text) << k.value;
    EXPECT_EQ(StringUtils::ToFormatedValue(1500), "1.50K");    // int
    EXPECT_EQ(StringUtils::ToFormatedValue(1500L), "1.50K");   // long
    EXPECT_EQ(StringUtils::ToFormatedValue(1234.9), "1.23K");  // truncated, then abbreviated
    EXPECT_EQ(StringUtils::ToFormatedValue(-999.9), "-999");   // towards zero
    EXPECT_EQ(StringUtils::ToFormatedValue(std::nan("")), "0");
}

TEST(StringUtilsTest, ToFormatedValueUsesTheLocaleDecimalSeparator) {
    // The locale takes ownership of the facet, so the new needs no matching delete.
    LocaleScope c(std::locale(std::locale::classic(), new CommaDecimal));
    EXPECT_EQ(StringUtils::ToFormatedValue(1500), "1,50K");
    EXPECT_EQ(StringUtils::ToFormatedValue(2500000), "2,50M");
    EXPECT_EQ(StringUtils::ToFormatedValue(999999), "1000,00K");  // no group separator
}

TEST(StringUtilsTest, RemoveSuffixAndPrefix) {
    EXPECT_EQ(StringUtils::RemoveSuffix("PlayerView", "View"), "Player");
    EXPECT_EQ(StringUtils::RemoveSuffix("PlayerView", "view"), "PlayerView");
    EXPECT_EQ(StringUtils::RemoveSuffix("PlayerView", "view", StringComparison::OrdinalIgnoreCase), "Player");
    // A suffix longer than the text cannot match, and the text comes back unchanged.
    EXPECT_EQ(StringUtils::RemoveSuffix("View", "PlayerView"), "View");
    EXPECT_EQ(StringUtils::RemovePrefix("PlayerView", "Player"), "View");
    EXPECT_EQ(StringUtils::RemovePrefix("PlayerView", "player"), "PlayerView");
    EXPECT_EQ(StringUtils::RemovePrefix("PlayerView", ""), "PlayerView");
}

TEST(StringUtilsTest, PascalToKebabCaseTable) {
    // A run of capitals stays together except for its last letter when a lowercase one follows:
    // XMLReader splits before the R, and ABc before the B.
    const std::pair<const char*, const char*> cases[] = {
        {"PascalCase", "pascal-case"},
        {"XMLReader", "xml-reader"},
        {"myValueX", "my-value-x"},
        {"ABc", "a-bc"},
        {"", ""},
        {"  Trim Me ", "-trim -me"},
        {"lower", "lower"},
        {"A", "a"},
        {"GetHTTPResponseCode", "get-http-response-code"},
    };
    // Hyphens go in before trimming, so a capital after a blank still gets one.
    for (auto& [in, out] : cases) EXPECT_EQ(StringUtils::PascalToKebabCase(in), out) << in;
}

}  // namespace
