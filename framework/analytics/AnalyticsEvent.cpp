/*
 * Fills an event's parameters through chained calls and renders them as text in the order they
 * were added.
 */
#include "framework/analytics/AnalyticsEvent.h"

#include <fmt/format.h>

AnalyticsEvent::AnalyticsEvent(std::string name)
    : m_name(std::move(name)), m_parameters(std::make_shared<Tavok::Core::Analytics::ParameterMap>()) {}

AnalyticsEvent AnalyticsEvent::AddParameter(std::string parameterName,
                                            Tavok::Core::Analytics::AnalyticsValue value) {
    m_parameters->Add(std::move(parameterName), std::move(value));
    return *this;
}

std::string AnalyticsEvent::ToString() const {
    std::string out = m_name + " (";
    for (const auto& [name, value] : *m_parameters)
        out += fmt::format("\"{}\": \"{}\", ", name, value.ToString());
    // Each pair leaves a trailing ", " of two characters, which is cut here. Without pairs the cut
    // would remove " (" instead.
    if (!m_parameters->empty()) out.resize(out.size() - 2);
    out += ")";
    return out;
}
