/*
 * Both CustomEvent overloads end in one place: the one taking an AnalyticsEvent unpacks it and
 * calls the one taking a name and a map, which appends a SentEvent to a public list. Tests read
 * that list directly or through Names(). Nothing is filtered, so it holds the calls in the order
 * they came.
 */
#pragma once
// Shared pieces of the ads tests: an analytics service that records every event.
#include <optional>
#include <string>
#include <vector>

#include "framework/analytics/IAnalytics.h"

namespace adstest {

struct SentEvent {
    std::string name;
    std::optional<Tavok::Core::Analytics::ParameterMap> parameters;  // none when no map was passed
    Tavok::Core::Analytics::AnalyticsType type;
    bool trackDefaultParams;
};

class RecordingAnalytics : public Tavok::Core::Analytics::IAnalytics {
public:
    // Returned by reference so that callers can add fillers; CustomEvent does not run them, so
    // events are recorded as passed.
    std::vector<ParametersFillerFn>& ParametersFiller() override { return m_fillers; }
    void CustomEvent(const std::string& eventName, const Tavok::Core::Analytics::ParameterMap* parameters,
                     Tavok::Core::Analytics::AnalyticsType analyticsType, bool trackDefaultParams) override {
        SentEvent e{eventName, std::nullopt, analyticsType, trackDefaultParams};
        // A null pointer leaves nullopt, which a test can tell apart from an empty map.
        if (parameters) e.parameters = *parameters;
        events.push_back(std::move(e));
    }
    void CustomEvent(const AnalyticsEvent& analyticsEvent,
                     Tavok::Core::Analytics::AnalyticsType analyticsType, bool trackDefaultParams) override {
        CustomEvent(analyticsEvent.Name(), &analyticsEvent.Parameters(), analyticsType, trackDefaultParams);
    }
    void OnShareAnalyticsDataValueSet(Tavok::Core::Analytics::AnalyticsStatus) override {}

    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (auto& e : events) n.push_back(e.name);
        return n;
    }

    std::vector<SentEvent> events;

private:
    std::vector<ParametersFillerFn> m_fillers;
};

}  // namespace adstest
