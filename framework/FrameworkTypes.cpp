#include "framework/FrameworkTypes.h"

#include "platform/PlatformTypes.h"

namespace Tavok {
void RegisterFrameworkTypes() { platform::RegisterPlatformTypes(); }
}  // namespace Tavok
