#pragma once
// One parameter value of an analytics event: a boolean, a number or a text.
#include <cstdint>
#include <string>
#include <variant>

namespace Tavok::Core::Analytics {

class AnalyticsValue {
public:
    using Variant = std::variant<bool, int, int64_t, float, double, std::string>;

    AnalyticsValue() : m_value(std::string()) {}
    AnalyticsValue(bool v) : m_value(v) {}
    AnalyticsValue(int v) : m_value(v) {}
    AnalyticsValue(int64_t v) : m_value(v) {}
    AnalyticsValue(float v) : m_value(v) {}
    AnalyticsValue(double v) : m_value(v) {}
    AnalyticsValue(std::string v) : m_value(std::move(v)) {}
    AnalyticsValue(const char* v) : m_value(std::string(v ? v : "")) {}

    const Variant& value() const { return m_value; }
    // The value's default text form: the text itself, numbers in their shortest exact
    // decimal form ("30", "0.3"), booleans as "true" / "false".
    std::string ToString() const;

    bool operator==(const AnalyticsValue& o) const = default;

private:
    Variant m_value;
};

}  // namespace Tavok::Core::Analytics
