#pragma once
// The application's contract with analytics back-ends.
#include <functional>
#include <string>
#include <vector>

#include "framework/analytics/AnalyticsEvent.h"
#include "framework/analytics/AnalyticsStatus.h"
#include "framework/analytics/AnalyticsType.h"
#include "framework/analytics/ParameterMap.h"

namespace Tavok::Core::Analytics {

class IAnalytics {
public:
    using ParametersFillerFn = std::function<ParameterMap(ParameterMap)>;

    virtual ~IAnalytics() = default;

    // Functions a back-end may run over the parameters of each event it sends.
    virtual std::vector<ParametersFillerFn>& ParametersFiller() = 0;

    // `parameters` may be null (an event without a parameter map).
    virtual void CustomEvent(const std::string& eventName, const ParameterMap* parameters = nullptr,
                             AnalyticsType analyticsType = AnalyticsType::Default,
                             bool trackDefaultParams = true) = 0;
    virtual void CustomEvent(const AnalyticsEvent& analyticsEvent,
                             AnalyticsType analyticsType = AnalyticsType::Default,
                             bool trackDefaultParams = true) = 0;

    virtual void OnShareAnalyticsDataValueSet(AnalyticsStatus status) = 0;
};

}  // namespace Tavok::Core::Analytics
