/*
 * Enters the ad, analytics, attribution and remote-config types in the engine's type registry
 * under fixed text names, and tells the container which interface three of the classes implement.
 * An entry gives the C++ type, in many cases its base, and a name. Within a chain the base is
 * entered before the type that names it. Nothing is created or bound here; CoreInstaller and the
 * template installers do the binding later.
 */
#include "framework/core/installers/AdsAnalyticsTypes.h"

#include "engine/core/Registration.h"
#include "framework/ads/AbstractAdConfig.h"
#include "framework/ads/AbstractAdManager.h"
#include "framework/ads/IAds.h"
#include "framework/ads/TavokAdsSimulationConfig.h"
#include "framework/ads/TavokAdsSimulator.h"
#include "framework/analytics/CrossPlatformKey.h"
#include "framework/analytics/IAnalytics.h"
#include "framework/analytics/TavokAnalitycsDummy.h"
#include "framework/analytics/appsflyer/AppsFlyerConfig.h"
#include "framework/analytics/appsflyer/AppsFlyerManager.h"
#include "framework/analytics/facebook/FBInit.h"
#include "framework/core/installers/AppsflyerInstaller.h"
#include "framework/remote_configs/RemoteConfig.h"
#include "platform/di/Interfaces.h"

namespace Tavok {

void RegisterAdsAnalyticsTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<Core::RemoteConfigs::RemoteConfig, engine::Asset>("RemoteConfig");
    // Makes the chain AbstractAdConfig, RemoteConfig, Asset, so that registry checks such as IsA
    // can accept an ad config as a remote config.
    r.Register<Core::Ads::AbstractAdConfig, Core::RemoteConfigs::RemoteConfig>("AbstractAdConfig");

    r.RegisterInterface<Core::Analytics::IAnalytics>("IAnalytics");
    r.Register<Modules::Core::Scripts::TavokAnalitycsDummy>("TavokAnalitycsDummy");
    // The registry entry above names no interface; this declaration links the class to IAnalytics
    // for the container.
    platform::di::Interfaces::Declare<Modules::Core::Scripts::TavokAnalitycsDummy,
                                      Core::Analytics::IAnalytics>();

    r.RegisterInterface<Core::Ads::IAds>("IAds");
    r.Register<Core::Ads::AbstractAdManager>("AbstractAdManager");
    platform::di::Interfaces::Declare<Core::Ads::AbstractAdManager, Core::Ads::IAds>();
    r.Register<Modules::Core::Scripts::TavokAdsSimulationConfig, engine::Asset>("TavokAdsSimulationConfig");
    r.Register<Modules::Core::Scripts::TavokAdsSimulator>("TavokAdsSimulator");
    platform::di::Interfaces::Declare<Modules::Core::Scripts::TavokAdsSimulator, Core::Ads::IAds>();

    r.Register<CrossPlatformKey>("CrossPlatformKey");
    // The nested type is entered under a dotted name, ahead of the config that encloses it.
    r.Register<Appsflyer::Configs::AppsFlyerConfig::ApplicationId>("AppsFlyerConfig.ApplicationId");
    r.Register<Appsflyer::Configs::AppsFlyerConfig, engine::Asset>("AppsFlyerConfig");
    r.Register<Appsflyer::AppsFlyerManager, engine::Component>("AppsFlyerManager");
    r.Register<FBInit, engine::Component>("FBInit");

    using AppsflyerTemplateInstaller = Core::Installers::TemplateInstaller<Appsflyer::AppsFlyerManager>;
    // An instantiated template is a type of its own, so this one needs its own entry, under a name
    // that spells out the argument.
    r.Register<AppsflyerTemplateInstaller, platform::di::ComponentInstaller>(
        "TemplateInstaller<AppsFlyerManager>");
    r.Register<Appsflyer::Installers::AppsflyerInstaller, AppsflyerTemplateInstaller>("AppsflyerInstaller");
}

}  // namespace Tavok
