/*
 * Settles in OnWake which root instance stays across scene loads, then in OnStart hands that
 * platform's key and identifier from the settings to the attribution SDK.
 */
#include "framework/analytics/appsflyer/AppsFlyerManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/RuntimePlatform.h"

namespace Tavok::Appsflyer {

engine::Ref<AppsFlyerManager> AppsFlyerManager::_instance;

void AppsFlyerManager::OnWake() {
    // An object with a parent is neither registered nor destroyed here, and nothing in this class
    // stops its OnStart from starting the SDK.
    if (transform().parent()) return;
    AppsFlyerManager* kept = _instance.get();
    if (kept && kept != this) {
        // Destroys the object this component sits on, so no member may be touched afterwards.
        engine::DestroyNow(&sceneObject());
        return;
    }
    _instance = engine::Ref<AppsFlyerManager>(this);
    engine::KeepAcrossLoads(&sceneObject());
}

void AppsFlyerManager::OnStart() {
    if (!m_config) {
        engine::Log::Error("AppsFlyerManager on '{}': no Config is set; the attribution SDK is not started",
                           name());
        return;
    }
    // The debug switch is set first so that it already applies during initialisation and start.
    if (m_config->IsDebugging()) platform::sdk::AttributionSdk::SetIsDebug(true);
    const std::string& key = m_config->Key().GetKey();
    const std::string& appId = platform::sdk::Platform::IsAndroid() ? m_config->AppId().BundleId()
                                                                    : m_config->AppId().AppstoreAppId();
    platform::sdk::AttributionSdk::InitSdk(key, appId, this);
    platform::sdk::AttributionSdk::StartSdk();
}

}  // namespace Tavok::Appsflyer
