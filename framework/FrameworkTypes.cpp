#include "framework/FrameworkTypes.h"

#include "framework/core/installers/AdsAnalyticsTypes.h"
#include "platform/PlatformTypes.h"

namespace Tavok {
void RegisterFrameworkTypes() {
    platform::RegisterPlatformTypes();
    RegisterAdsAnalyticsTypes();
}
}  // namespace Tavok
