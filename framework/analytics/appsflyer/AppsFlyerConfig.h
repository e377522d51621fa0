#pragma once
// Settings of the attribution SDK's start-up: the developer key and the application's
// identifier per platform, and the debug switch. The values are editor data of the settings
// asset (assets/Settings/AppsFlyerConfig.json), never part of the code.
#include <string>

#include "engine/assets/Assets.h"
#include "framework/analytics/CrossPlatformKey.h"

namespace Tavok::Appsflyer::Configs {

class AppsFlyerConfig : public engine::Asset {
public:
    class ApplicationId {
    public:
        ApplicationId() = default;
        ApplicationId(std::string bundleId, std::string appstoreAppId)
            : m_bundleId(std::move(bundleId)), m_appstoreAppId(std::move(appstoreAppId)) {}

        // The package identifier on Android, the store identifier on every other platform.
        const std::string& GetKey() const;
        const std::string& BundleId() const { return m_bundleId; }
        const std::string& AppstoreAppId() const { return m_appstoreAppId; }

        static void Describe(engine::TypeBuilder<ApplicationId>& t) {
            t.Field("m_bundleId", &ApplicationId::m_bundleId);
            t.Field("m_appstoreAppId", &ApplicationId::m_appstoreAppId);
        }

    private:
        std::string m_bundleId;
        std::string m_appstoreAppId;
    };

    const CrossPlatformKey& Key() const { return m_key; }
    const ApplicationId& AppId() const { return m_appId; }
    bool IsDebugging() const { return m_isDebugging; }

    void SetKey(CrossPlatformKey key) { m_key = std::move(key); }
    void SetAppId(ApplicationId id) { m_appId = std::move(id); }
    void SetIsDebugging(bool on) { m_isDebugging = on; }

    static void Describe(engine::TypeBuilder<AppsFlyerConfig>& t) {
        t.Field("Key", &AppsFlyerConfig::m_key);
        t.Field("AppId", &AppsFlyerConfig::m_appId);
        t.Field("m_isDebugging", &AppsFlyerConfig::m_isDebugging);
    }

private:
    CrossPlatformKey m_key;
    ApplicationId m_appId;
    bool m_isDebugging = false;
};

}  // namespace Tavok::Appsflyer::Configs
