/*
 * Checks an analytics service that drops events without a log line, yet keeps its list of
 * parameter fillers and logs the data-sharing choice. A LogCapture collects the lines, with
 * console output switched off.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "framework/analytics/TavokAnalitycsDummy.h"

using Modules::Core::Scripts::TavokAnalitycsDummy;
using Tavok::Core::Analytics::AnalyticsStatus;
using Tavok::Core::Analytics::AnalyticsType;
using Tavok::Core::Analytics::IAnalytics;
using Tavok::Core::Analytics::ParameterMap;

TEST(TavokAnalitycsDummyTest, AcceptsEveryEventSilently) {
    engine::Log::SetConsole(false);
    engine::LogCapture log;
    TavokAnalitycsDummy dummy;
    // Calls go through the interface because C++ takes default arguments from the static type; the
    // shorter CustomEvent calls below rely on those of IAnalytics.
    IAnalytics& analytics = dummy;
    ParameterMap parameters{{"placement", "menu"}};
    analytics.CustomEvent("ad_banner_show");
    analytics.CustomEvent("ad_rewarded_start", &parameters, AnalyticsType::All, false);
    analytics.CustomEvent(AnalyticsEvent("e").AddParameter("x", 1));
    analytics.CustomEvent(AnalyticsEvent("e"), AnalyticsType::UA);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(analytics.ParametersFiller().empty());
    // The list is returned by reference, so a filler added through the interface is also seen
    // through the concrete object.
    analytics.ParametersFiller().push_back([](ParameterMap m) { return m; });
    EXPECT_EQ(dummy.ParametersFiller().size(), 1u);
}

TEST(TavokAnalitycsDummyTest, LogsTheDataSharingChoiceWithItsClassName) {
    engine::Log::SetConsole(false);
    const std::pair<AnalyticsStatus, const char*> cases[] = {
        {AnalyticsStatus::Enabled, "Enabled"},
        {AnalyticsStatus::Disabled, "Disabled"},
        {AnalyticsStatus::Awaiting, "Awaiting"},
    };
    for (auto [status, name] : cases) {
        // A new capture for each status, so the comparison expects exactly one line and fails on
        // extra ones.
        engine::LogCapture log;
        TavokAnalitycsDummy().OnShareAnalyticsDataValueSet(status);
        EXPECT_EQ(log.texts(engine::LogLevel::Info),
                  std::vector<std::string>{std::string("Modules.Core.Scripts.TavokAnalitycsDummy. "
                                                       "OnShareAnalyticsDataValueSet: ") +
                                           name});
    }
}
