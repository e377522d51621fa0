#pragma once
// The analytics service of this build: accepts every event and sends nothing.
#include <string>
#include <vector>

#include "framework/analytics/IAnalytics.h"

namespace Modules::Core::Scripts {

class TavokAnalitycsDummy : public Tavok::Core::Analytics::IAnalytics {
public:
    TavokAnalitycsDummy() = default;

    std::vector<ParametersFillerFn>& ParametersFiller() override { return m_parametersFiller; }

    void CustomEvent(const std::string& eventName, const Tavok::Core::Analytics::ParameterMap* parameters,
                     Tavok::Core::Analytics::AnalyticsType analyticsType, bool trackDefaultParams) override {}
    void CustomEvent(const AnalyticsEvent& analyticsEvent,
                     Tavok::Core::Analytics::AnalyticsType analyticsType, bool trackDefaultParams) override {}
    using IAnalytics::CustomEvent;

    // Logs "<class name>. OnShareAnalyticsDataValueSet: <status>".
    void OnShareAnalyticsDataValueSet(Tavok::Core::Analytics::AnalyticsStatus status) override;

    // The fully qualified class name.
    std::string ToString() const { return "Modules.Core.Scripts.TavokAnalitycsDummy"; }

private:
    std::vector<ParametersFillerFn> m_parametersFiller;
};

}  // namespace Modules::Core::Scripts
