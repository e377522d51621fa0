#pragma once
// A small record for building an analytics event: a name and its parameters.
//
// Copies of a record share one parameter map, so a chain of AddParameter calls on a
// record and on the copies it returns fills the same map.
#include <memory>
#include <string>

#include "framework/analytics/ParameterMap.h"

class AnalyticsEvent {
public:
    explicit AnalyticsEvent(std::string name);

    const std::string& Name() const { return m_name; }
    const Tavok::Core::Analytics::ParameterMap& Parameters() const { return *m_parameters; }

    // Adds the pair and returns the record for chaining. A name already present throws
    // Tavok::Core::Analytics::DuplicateKeyError and leaves the map unchanged.
    AnalyticsEvent AddParameter(std::string parameterName, Tavok::Core::Analytics::AnalyticsValue value);

    // `name ("p1": "v1", "p2": "v2")`; an event without parameters reads `name ()`.
    std::string ToString() const;

private:
    std::string m_name;
    std::shared_ptr<Tavok::Core::Analytics::ParameterMap> m_parameters;
};
