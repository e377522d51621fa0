/*
 * Checks float parsing at two levels: ParseFloat called directly with an explicit number format,
 * and RemoteFloatField, which hands its result back in a std::any. Both are held to one contract:
 * success is the return value, and a failed parse still overwrites the output with zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/remote_configs/NumberFormat.h"
#include "framework/remote_configs/attributes/RemoteFloatField.h"

using Tavok::Core::RemoteConfigs::NumberFormat;
using Tavok::Core::RemoteConfigs::ParseFloat;
using Tavok::Core::RemoteConfigs::Attributes::RemoteFloatField;

TEST(RemoteFloatFieldTest, ParsesFloatsInTheInvariantFormat) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // Range is treated unevenly: 1e-60 underflows to an accepted zero, while 1e39 exceeds the
    // float maximum and is rejected. Group separators need no groups of three, so "1,2,3" gives
    // 123, but one may not lead.
    const Case cases[] = {
        {"30", true, 30.0f},
        {" 12.5 ", true, 12.5f},
        {"\t7\r\n", true, 7.0f},
        {"+3", true, 3.0f},
        {"-2.5e2", true, -250.0f},
        {"1E+3", true, 1000.0f},
        {"4e-1", true, 0.4f},
        {"1,234.5", true, 1234.5f},
        {"1,2,3", true, 123.0f},
        {".5", true, 0.5f},
        {"5.", true, 5.0f},
        {"0.1", true, 0.1f},
        {"1e-60", true, 0.0f},
        {"-0", true, -0.0f},
        {"000000000000000000000000000012", true, 12.0f},
        {"3.4028234e38", true, std::numeric_limits<float>::max()},
        {"", false, 0},
        {"   ", false, 0},
        {".", false, 0},
        {"abc", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1.2.3", false, 0},
        {",5", false, 0},
        {"1 2", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"0x10", false, 0},
        {"NaN", false, 0},
        {"Infinity", false, 0},
        {"1e39", false, 0},
        {"1e99999999999999", false, 0},
        {"12abc", false, 0},
        {"- 1", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a parse that leaves v untouched fails the value check.
        float v = 99.0f;
        bool ok = ParseFloat(c.text, NumberFormat::Invariant(), v);
        EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
        EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        // -0.0f == 0.0f holds, so only the sign bit tells the "-0" row from plain zero.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << "'" << c.text << "'";
    }
}

TEST(RemoteFloatFieldTest, OtherCulturesUseTheirOwnSeparatorsAndSigns) {
    NumberFormat f;
    f.decimalSeparator = ",";
    f.groupSeparator = " ";
    f.negativeSign = "\xE2\x88\x92";  // U+2212 minus sign
    float v = 0;
    EXPECT_TRUE(ParseFloat("1 234,75", f, v));
    EXPECT_EQ(v, 1234.75f);
    // The literal is split because a hex escape takes every hex digit after it: \x92 followed by 2
    // would read as \x922.
    EXPECT_TRUE(
        ParseFloat("\xE2\x88\x92"
                   "2,5",
                   f, v));
    EXPECT_EQ(v, -2.5f);
    // v still holds -2.5 here, so the zero below must come from the failed call.
    EXPECT_FALSE(ParseFloat("2.5", f, v));
    EXPECT_EQ(v, 0.0f);
}

TEST(RemoteFloatFieldTest, MarkerKeepsItsNameAndGivesZeroOnFailure) {
    RemoteFloatField field("interstitial_timeout");
    EXPECT_EQ(field.Name(), "interstitial_timeout");
    std::any out;
    EXPECT_TRUE(field.TryParse("2.5", out));
    EXPECT_EQ(std::any_cast<float>(out), 2.5f);
    EXPECT_FALSE(field.TryParse("x", out));
    // any_cast throws on a type mismatch, so a failure must leave a float in out, not an empty
    // any.
    EXPECT_EQ(std::any_cast<float>(out), 0.0f);
}
