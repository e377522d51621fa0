#pragma once
// The user's choice about sharing data with analytics and ads back-ends.
#include <string>

namespace Tavok::Core::Analytics {

enum class AnalyticsStatus : int {
    Enabled = 0,
    Disabled = 1,
    Awaiting = 2,  // not yet decided
};

// The member's name ("Enabled", "Disabled", "Awaiting"); the number for any other value.
std::string ToString(AnalyticsStatus status);

}  // namespace Tavok::Core::Analytics
