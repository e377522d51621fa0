#pragma once
// The network-independent half of an ads service.
//
// It keeps the bookkeeping every network shares: the callbacks of the rewarded video in
// progress and the two reports (rewarded, closed) that decide whether the reward was earned,
// the pause between interstitials, the retries after an interstitial failed to load, the
// banner's loaded state, the "no_ads" switch of the settings store and the analytics events
// of each step. A network adapter derives from it, implements the protected operations that
// talk to the network's SDK and calls the notification operations from the SDK's callbacks
// (on the main thread; an SDK that calls back on another thread must hand over first).
//
// The container injects the ads settings (AbstractAdConfig), the analytics service and,
// when bound, the data-sharing status; Initialize then calls OnInitialize once. The base
// loads nothing by itself before an interstitial closes or fails, so the first interstitial
// request is the adapter's.
//
// Note for adapters: overriding the protected ShowInterstitial() hides the public
// ShowInterstitial(placement) in the adapter's own scope; add
// `using AbstractAdManager::ShowInterstitial;` to call both on the adapter type.
#include <memory>
#include <string>

#include "engine/core/TypeRegistry.h"
#include "framework/ads/AbstractAdConfig.h"
#include "framework/ads/IAds.h"
#include "framework/analytics/IAnalytics.h"
#include "platform/di/Contracts.h"
#include "platform/json/JsonSerializer.h"

namespace Tavok::Core::Ads {

class AbstractAdManager : public IAds, public platform::di::IInitializable, public platform::di::IDisposable {
public:
    ~AbstractAdManager() override;

    bool IsRewardedVideoAvailable() const override { return IsRewardedVideoReady(); }
    bool IsInterstitialAvailable() const override { return IsInterstitialReady(); }

    void Initialize() override { OnInitialize(); }
    void Dispose() override {}

    void TryShowRewardedVideo(AdHandler closedCommonAction, AdHandler finishedCommonAction,
                              AdHandler finishedSuccessAction, ErrorHandler errorAction,
                              const std::string& placement) override;
    bool ShowInterstitial(const std::string& placement) override;
    void DisplayBanner() override;
    void HideBanner() override = 0;
    void ClearInterstitialTimer() override { StartInterstitialCooldown(); }
    // Keeps the status in SendStatus; an adapter that overrides it passes the choice to its
    // SDK and calls this.
    void OnShareAdsDataValueSet(Analytics::AnalyticsStatus status) override { m_sendStatus = status; }

    // Sends a failure event: "fail_reason" with the code, then "placement" when not empty.
    static void OnAdFailedEvent(Analytics::IAnalytics* analytics, const std::string& eventName,
                                const std::string& errorCode, const std::string& placement = {});
    void OnAdFailedEvent(const std::string& eventName, const std::string& errorCode,
                         const std::string& placement = {});

    const std::shared_ptr<AbstractAdConfig>& AdsConfig() const { return m_adsConfig; }

    static void Describe(engine::TypeBuilder<AbstractAdManager>& t) {
        t.Field("m_adsConfig", &AbstractAdManager::m_adsConfig).Mark("Inject");
        t.Field("m_analytics", &AbstractAdManager::m_analytics).Mark("Inject");
        t.Field("SendStatus", &AbstractAdManager::m_sendStatus).Mark("InjectOptional");
    }

protected:
    AbstractAdManager();

    Analytics::AnalyticsStatus SendStatus() const { return m_sendStatus; }
    bool IsShareAdsData() const { return m_sendStatus == Analytics::AnalyticsStatus::Enabled; }

    // What the adapter provides.
    virtual void ShowRewardedVideo() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowBanner() = 0;
    virtual void LoadInterstitial() = 0;
    virtual void LoadBanner() = 0;
    virtual bool IsRewardedVideoReady() const = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void OnInitialize() = 0;

    // What the adapter reports from the SDK's callbacks.
    void RewardedVideoAvailabilityChangedEvent(bool isAvailable);
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClickedEvent();
    void RewardedVideoAdRewardedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAdShowFailedEvent(const std::string& errorCode);
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent();
    void InterstitialAdShowFailedEvent(const std::string& errorCode);
    void InterstitialAdClickedEvent();
    void InterstitialAdClosedEvent();
    void BannerAdLoadedEvent();
    void BannerAdClickedEvent();
    void BannerAdLoadFailedEvent(const std::string& errorCode);

private:
    // True unless the settings store's "no_ads" is non-zero.
    bool HasAds() const;
    void StartInterstitialCooldown();
    void ReloadInterstitial();
    void CompleteReward();
    void SendEvent(const std::string& eventName, const Analytics::ParameterMap* parameters);
    // "placement" when not empty.
    static Analytics::ParameterMap PlacementParameters(const std::string& placement);
    static void Run(AdHandler& slot);

    std::shared_ptr<AbstractAdConfig> m_adsConfig;
    std::shared_ptr<Analytics::IAnalytics> m_analytics;
    std::string m_placement;
    bool m_isBannerLoaded = false;
    int m_interstitialReloadAttempts = 0;
    bool m_isInterstitialCooldown = false;
    bool m_RewardedVideoAdClosed = false;
    bool m_RewardedVideoAdRewarded = false;
    AdHandler m_onRewardedVideoAdClosedCommonAction;
    AdHandler m_onRewardedVideoAdFinishedCommonAction;
    AdHandler m_onRewardedVideoAdFinishedSuccessAction;
    ErrorHandler m_onRewardedVideoAdErrorAction;
    Analytics::AnalyticsStatus m_sendStatus = Analytics::AnalyticsStatus::Enabled;
    // Timers are never cancelled; one that ends after the manager is gone does nothing.
    std::shared_ptr<AbstractAdManager*> m_self;
};

}  // namespace Tavok::Core::Ads
