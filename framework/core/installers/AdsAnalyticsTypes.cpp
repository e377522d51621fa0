#include "framework/core/installers/AdsAnalyticsTypes.h"

#include "engine/core/Registration.h"
#include "framework/ads/AbstractAdConfig.h"
#include "framework/analytics/CrossPlatformKey.h"
#include "framework/analytics/appsflyer/AppsFlyerConfig.h"
#include "framework/analytics/appsflyer/AppsFlyerManager.h"
#include "framework/analytics/facebook/FBInit.h"
#include "framework/remote_configs/RemoteConfig.h"

namespace Tavok {

void RegisterAdsAnalyticsTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<Core::RemoteConfigs::RemoteConfig, engine::Asset>("RemoteConfig");
    r.Register<Core::Ads::AbstractAdConfig, Core::RemoteConfigs::RemoteConfig>("AbstractAdConfig");

    r.Register<CrossPlatformKey>("CrossPlatformKey");
    r.Register<Appsflyer::Configs::AppsFlyerConfig::ApplicationId>("AppsFlyerConfig.ApplicationId");
    r.Register<Appsflyer::Configs::AppsFlyerConfig, engine::Asset>("AppsFlyerConfig");
    r.Register<Appsflyer::AppsFlyerManager, engine::Component>("AppsFlyerManager");
    r.Register<FBInit, engine::Component>("FBInit");
}

}  // namespace Tavok
