#pragma once
// The timings of the ad manager's bookkeeping: the pause between interstitials (remote
// field "interstitial_timeout") and the retries after an interstitial failed to load.
// A network adapter's settings asset derives from it.
#include "framework/remote_configs/RemoteConfig.h"
#include "framework/remote_configs/attributes/RemoteFloatField.h"

namespace Tavok::Core::Ads {

class AbstractAdConfig : public RemoteConfigs::RemoteConfig {
public:
    ~AbstractAdConfig() override = 0;

    // Seconds between an interstitial (or rewarded video) closing and the next interstitial.
    float InterstitialTimeout() const { return m_interstitialTimeout; }
    // Seconds before each reload of an interstitial that failed to load.
    int InterstitialReloadTimeoutSec() const { return m_interstitialReloadTimeoutSec; }
    // Reloads after consecutive load failures before giving up until the next ready report.
    int m_intersitialReloadMaxAttempts() const { return m_interstitialReloadMaxAttempts; }

    void SetInterstitialTimeout(float seconds) { m_interstitialTimeout = seconds; }
    void SetInterstitialReloadTimeoutSec(int seconds) { m_interstitialReloadTimeoutSec = seconds; }
    void SetInterstitialReloadMaxAttempts(int attempts) { m_interstitialReloadMaxAttempts = attempts; }

    static void Describe(engine::TypeBuilder<AbstractAdConfig>& t) {
        t.Field("m_interstitialTimeout", &AbstractAdConfig::m_interstitialTimeout)
            .Mark("Header", "Common Settings")
            .Mark(RemoteConfigs::Attributes::RemoteFloatField::kMarker, "interstitial_timeout");
        t.Field("m_interstitialReloadTimeoutSec", &AbstractAdConfig::m_interstitialReloadTimeoutSec);
        t.Field("m_interstitialReloadMaxAttempts", &AbstractAdConfig::m_interstitialReloadMaxAttempts);
    }

protected:
    AbstractAdConfig() = default;

private:
    float m_interstitialTimeout = 30.0f;
    int m_interstitialReloadTimeoutSec = 5;
    int m_interstitialReloadMaxAttempts = 100;
};

inline AbstractAdConfig::~AbstractAdConfig() = default;

}  // namespace Tavok::Core::Ads
