#pragma once
// The application's contract with an advertising network: rewarded videos, interstitials
// and a banner.
#include <functional>
#include <string>

#include "framework/ads/AtomicEvent.h"
#include "framework/analytics/AnalyticsStatus.h"

namespace Tavok::Core::Ads {

class IAds {
public:
    using AvailabilityHandler = std::function<void(bool isAvailable)>;
    using AdHandler = std::function<void()>;
    using ErrorHandler = std::function<void(const std::string& errorCode)>;

    virtual ~IAds() = default;

    // A rewarded video became available (true) or unavailable (false).
    AtomicEvent<AvailabilityHandler> EventOnRewardedVideoAvailabilityChanged;
    AtomicEvent<AdHandler> EventOnRewardedVideoAdShowFailed;
    AtomicEvent<AdHandler> EventOnRewardedVideoAdStartedEvent;
    // Watched to its reward and closed.
    AtomicEvent<AdHandler> EventOnRewardedVideoAdRewardedEvent;
    AtomicEvent<AdHandler> EventOnRewardedVideoAdClickedEvent;
    AtomicEvent<AdHandler> EventOnInterstitialAdClickedEvent;
    AtomicEvent<AdHandler> EventOnInterstitialAdClosedEvent;
    AtomicEvent<AdHandler> EventOnBannerAdClickedEvent;

    // A rewarded video can be shown now.
    virtual bool IsRewardedVideoAvailable() const = 0;
    // An interstitial is loaded (the pause between interstitials and "no_ads" aside).
    virtual bool IsInterstitialAvailable() const = 0;

    // Empty callbacks are skipped.
    virtual void TryShowRewardedVideo(AdHandler onClosed, AdHandler onFinished, AdHandler onFinishedSuccess,
                                      ErrorHandler onError, const std::string& placement) = 0;
    // True when an interstitial was started.
    virtual bool ShowInterstitial(const std::string& placement = {}) = 0;
    // Shows the banner when one is loaded, otherwise requests one.
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;
    // Starts a new pause between interstitials.
    virtual void ClearInterstitialTimer() = 0;
    virtual void OnShareAdsDataValueSet(Analytics::AnalyticsStatus status) = 0;
};

}  // namespace Tavok::Core::Ads
