#pragma once
// Starts the attribution SDK with the running platform's key and identifier, once before its
// first frame. The first instance at the root of a scene is kept across scene loads; a later
// root instance destroys its own object while waking and never starts the SDK.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "framework/analytics/appsflyer/AppsFlyerConfig.h"

namespace Tavok::Appsflyer {

class AppsFlyerManager : public engine::Component {
public:
    void OnWake() override;
    void OnStart() override;

    const std::shared_ptr<Configs::AppsFlyerConfig>& Config() const { return m_config; }
    void SetConfig(std::shared_ptr<Configs::AppsFlyerConfig> config) { m_config = std::move(config); }

    // The kept instance (null when none is, or it was destroyed).
    static AppsFlyerManager* Instance() { return _instance.get(); }

    static void Describe(engine::TypeBuilder<AppsFlyerManager>& t) {
        t.Field("Config", &AppsFlyerManager::m_config);
    }

private:
    static engine::Ref<AppsFlyerManager> _instance;
    std::shared_ptr<Configs::AppsFlyerConfig> m_config;
};

}  // namespace Tavok::Appsflyer
