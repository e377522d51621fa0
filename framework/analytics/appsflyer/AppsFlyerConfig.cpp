/*
 * Picks the application identifier for the running platform and returns a reference into this
 * object.
 */
#include "framework/analytics/appsflyer/AppsFlyerConfig.h"

#include "platform/sdk/RuntimePlatform.h"

namespace Tavok::Appsflyer::Configs {

const std::string& AppsFlyerConfig::ApplicationId::GetKey() const {
    return platform::sdk::Platform::IsAndroid() ? m_bundleId : m_appstoreAppId;
}

}  // namespace Tavok::Appsflyer::Configs
