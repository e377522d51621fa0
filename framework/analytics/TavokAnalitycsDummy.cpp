/*
 * Logs the sharing choice; the unqualified ToString gives the class name, the qualified one the
 * status text.
 */
#include "framework/analytics/TavokAnalitycsDummy.h"

#include "engine/core/Log.h"

namespace Modules::Core::Scripts {

void TavokAnalitycsDummy::OnShareAnalyticsDataValueSet(Tavok::Core::Analytics::AnalyticsStatus status) {
    engine::Log::Info("{}. OnShareAnalyticsDataValueSet: {}", ToString(),
                      Tavok::Core::Analytics::ToString(status));
}

}  // namespace Modules::Core::Scripts
