/*
 * Enters the framework's types in the shared type registry, after the platform's own registrations
 * and before those for ads and analytics.
 */
#include "framework/FrameworkTypes.h"

#include "engine/core/Registration.h"
#include "framework/core/DeviceChange.h"
#include "framework/core/commands/Waiting.h"
#include "framework/core/installers/AdsAnalyticsTypes.h"
#include "framework/core/storage/Storage.h"
#include "platform/PlatformTypes.h"
#include "platform/di/Interfaces.h"

namespace Tavok {

void RegisterFrameworkTypes() {
    platform::RegisterPlatformTypes();
    auto& r = engine::TypeRegistry::Instance();
    r.Register<DeviceChange, engine::Component>("DeviceChange");
    r.Register<Core::Waiting::Waiting, engine::Asset>("Waiting");
    r.RegisterInterface<Storage::IStorage>("IStorage");
    r.Register<Storage::Storage>("Storage");
    // Links the concrete class to its interface, which the two separate registry entries above do
    // not do.
    platform::di::Interfaces::Declare<Storage::Storage, Storage::IStorage>();
    RegisterAdsAnalyticsTypes();
}

}  // namespace Tavok
