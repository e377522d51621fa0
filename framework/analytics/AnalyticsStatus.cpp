/*
 * Turns a status into readable text.
 */
#include "framework/analytics/AnalyticsStatus.h"

namespace Tavok::Core::Analytics {

std::string ToString(AnalyticsStatus status) {
    switch (status) {
        case AnalyticsStatus::Enabled:
            return "Enabled";
        case AnalyticsStatus::Disabled:
            return "Disabled";
        case AnalyticsStatus::Awaiting:
            return "Awaiting";
    }
    // An integer cast to the enum without matching a member, such as 7, ends up here and gives
    // "7".
    return std::to_string(static_cast<int>(status));
}

}  // namespace Tavok::Core::Analytics
