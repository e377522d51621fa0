/*
 * Adds the engine's types to the shared registry first, then the container's two lifecycle
 * interfaces and its installer component, so one call prepares both layers.
 */
#include "platform/PlatformTypes.h"

#include "engine/core/Registration.h"
#include "platform/di/Contracts.h"
#include "platform/di/Installer.h"

namespace platform {

void RegisterPlatformTypes() {
    engine::RegisterEngineTypes();
    auto& r = engine::TypeRegistry::Instance();
    r.RegisterInterface<di::IInitializable>("IInitializable");
    r.RegisterInterface<di::IDisposable>("IDisposable");
    r.Register<di::ComponentInstaller, engine::Component>("ComponentInstaller");
}

}  // namespace platform
