#include "platform/PlatformTypes.h"

#include "engine/core/Registration.h"

namespace platform {
void RegisterPlatformTypes() { engine::RegisterEngineTypes(); }
}  // namespace platform
