/*
 * Pins the numbers and groups of the analytics flags, and how an event collects named parameters
 * and turns into text. Copies of an event share one parameter map, so a parameter added to a copy
 * appears in the original too. Names keep their insertion order and must be unique within an
 * event.
 */
#include <gtest/gtest.h>

#include "framework/analytics/AnalyticsEvent.h"
#include "framework/analytics/AnalyticsType.h"

using Tavok::Core::Analytics::AnalyticsType;
using Tavok::Core::Analytics::AnalyticsValue;
using Tavok::Core::Analytics::DuplicateKeyError;
using Tavok::Core::Analytics::HasFlag;

TEST(AnalyticsTypeTest, FlagsHaveTheirBitsAndGroups) {
    EXPECT_EQ(static_cast<int>(AnalyticsType::Facebook), 1);
    EXPECT_EQ(static_cast<int>(AnalyticsType::AppMetrica), 2);
    EXPECT_EQ(static_cast<int>(AnalyticsType::Firebase), 4);
    EXPECT_EQ(static_cast<int>(AnalyticsType::Appsflyer), 8);
    EXPECT_EQ(static_cast<int>(AnalyticsType::Amplitude), 16);
    EXPECT_EQ(AnalyticsType::UA, AnalyticsType::Firebase | AnalyticsType::Appsflyer);
    // 1 + 2 + 4 + 16 = 23, which leaves out Appsflyer (8); adding it gives All, 31. UA overlaps
    // Default in Firebase only.
    EXPECT_EQ(static_cast<int>(AnalyticsType::Default), 23);
    EXPECT_FALSE(HasFlag(AnalyticsType::Default, AnalyticsType::Appsflyer));
    EXPECT_TRUE(HasFlag(AnalyticsType::Default, AnalyticsType::Amplitude));
    EXPECT_EQ(static_cast<int>(AnalyticsType::All), 31);
    EXPECT_EQ(AnalyticsType::All, AnalyticsType::Default | AnalyticsType::Appsflyer);
}

TEST(AnalyticsEventTest, ChainedCopiesFillOneMapInOrder) {
    AnalyticsEvent event("level_end");
    // AddParameter returns an event on the same map, which is what makes chaining work: the two
    // parameters set here also land in event.
    AnalyticsEvent copy = event.AddParameter("level", 3).AddParameter("result", "win");
    copy.AddParameter("time", 12.5f);
    ASSERT_EQ(event.Parameters().size(), 3u);
    // Compares addresses, not contents: two separate maps with equal entries would fail here.
    EXPECT_EQ(&event.Parameters(), &copy.Parameters());
    std::vector<std::string> names;
    for (const auto& [name, value] : event.Parameters()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"level", "result", "time"}));
    EXPECT_EQ(event.ToString(), "level_end (\"level\": \"3\", \"result\": \"win\", \"time\": \"12.5\")");
}

TEST(AnalyticsEventTest, WithoutParametersReadsNameAndEmptyParentheses) {
    EXPECT_EQ(AnalyticsEvent("boot").ToString(), "boot ()");
    // The space before the parentheses stays even when the name is empty.
    EXPECT_EQ(AnalyticsEvent("").ToString(), " ()");
}

TEST(AnalyticsEventTest, DuplicateNameFailsAndLeavesTheMapUnchanged) {
    AnalyticsEvent event("e");
    event.AddParameter("a", 1);
    // A repeated name throws instead of overwriting, so the value stays 1 and the size stays 1.
    EXPECT_THROW(event.AddParameter("a", 2), DuplicateKeyError);
    ASSERT_EQ(event.Parameters().size(), 1u);
    EXPECT_EQ(*event.Parameters().Find("a"), AnalyticsValue(1));
    EXPECT_EQ(event.ToString(), "e (\"a\": \"1\")");
}

TEST(AnalyticsEventTest, ValuesUseTheirShortestTextForm) {
    // A float is written in its own precision: 0.3f gives "0.3", not the longer digits it would
    // show once widened to double. Whole floats lose their decimal part, 1 << 40 needs the 64-bit
    // form, and quotes inside a string are not escaped.
    struct Case {
        AnalyticsValue value;
        const char* text;
    };
    const Case cases[] = {
        {AnalyticsValue(0.3f), "0.3"},          {AnalyticsValue(30.0f), "30"},
        {AnalyticsValue(-2.25), "-2.25"},       {AnalyticsValue(int64_t{1} << 40), "1099511627776"},
        {AnalyticsValue(true), "true"},         {AnalyticsValue(false), "false"},
        {AnalyticsValue("a \"b\""), "a \"b\""}, {AnalyticsValue(std::string()), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text);
}
