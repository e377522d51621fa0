/*
 * Renders whichever alternative the variant holds as text, with the branch chosen per type at
 * compile time.
 */
#include "framework/analytics/AnalyticsValue.h"

#include <fmt/format.h>

namespace Tavok::Core::Analytics {

std::string AnalyticsValue::ToString() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // V has const and the reference stripped; with them neither type comparison would
            // match.
            if constexpr (std::is_same_v<V, std::string>)
                return v;
            else if constexpr (std::is_same_v<V, bool>)
                return v ? "true" : "false";
            else
                return fmt::format("{}", v);
        },
        m_value);
}

}  // namespace Tavok::Core::Analytics
