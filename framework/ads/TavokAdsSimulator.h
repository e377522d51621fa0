#pragma once
// The ads service of this build: no network, no analytics. It plays the rewarded-video
// sequence a network would produce, with the outcome chosen in TavokAdsSimulationConfig;
// interstitials and the banner are accepted and do nothing.
//
//   RewardCase     inside TryShowRewardedVideo                   after DelayToEndAds seconds
//   None           onError("-1")                                 -
//   RewardWatched  availability changed (true), started          rewarded event, onFinishedSuccess
//   CloseReward    availability changed (true), started          rewarded event, onClosed
//   NoInternet     availability changed (false), show failed,    -
//                  onError("-1")
//
// While a simulated video runs every further request gets onError("-1"). onFinished and the
// placement are not used.
#include <memory>

#include "framework/ads/IAds.h"
#include "framework/ads/TavokAdsSimulationConfig.h"

namespace Modules::Core::Scripts {

class TavokAdsSimulator : public Tavok::Core::Ads::IAds {
public:
    TavokAdsSimulator();
    ~TavokAdsSimulator() override;

    bool IsRewardedVideoAvailable() const override { return GetRewardAvailability(); }
    bool IsInterstitialAvailable() const override { return true; }

    void TryShowRewardedVideo(AdHandler onClosed, AdHandler onFinished, AdHandler onFinishedSuccess,
                              ErrorHandler onError, const std::string& placement) override;
    bool ShowInterstitial(const std::string& placement = {}) override { return true; }
    void DisplayBanner() override {}
    void HideBanner() override {}
    void ClearInterstitialTimer() override {}
    void OnShareAdsDataValueSet(Tavok::Core::Analytics::AnalyticsStatus status) override {}

    // A simulated video is running.
    bool IsRewardShowing() const { return m_isRewardShowing; }
    const std::shared_ptr<TavokAdsSimulationConfig>& SimulationConfig() const { return m_simulationConfig; }

    static void Describe(engine::TypeBuilder<TavokAdsSimulator>& t) {
        t.Field("m_simulationConfig", &TavokAdsSimulator::m_simulationConfig).Mark("Inject");
    }

private:
    using Case = TavokAdsSimulationConfig::AdsRewardCase;
    Case RewardCase() const;
    bool GetRewardAvailability() const;
    AdHandler GetCallback() const;
    void InvokeSimulation(AdHandler callback);

    AdHandler RewardWatchedCallback;
    AdHandler RewardClosedCallback;
    AdHandler NoInternetCallback;
    std::shared_ptr<TavokAdsSimulationConfig> m_simulationConfig;
    bool m_isRewardShowing = false;
    // A timer that ends after the simulator is gone does nothing.
    std::shared_ptr<TavokAdsSimulator*> m_self;
};

}  // namespace Modules::Core::Scripts
