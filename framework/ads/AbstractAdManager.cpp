/*
 * Turns an adapter's reports into callbacks, events, analytics and timers. A successful show
 * request stores its placement, which later reports attach to their analytics, so the latest show
 * of either kind decides the value. Rewarded videos also park the caller's callbacks until the
 * matching report consumes them. Interstitials run in a loop: closing or a failed show requests
 * the next load, and a failed load goes through a delayed, counted retry. Timer callbacks reach
 * the manager through a shared cell instead of a plain pointer.
 */
#include "framework/ads/AbstractAdManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"
#include "platform/rx/Observable.h"

namespace Tavok::Core::Ads {

using Analytics::AnalyticsType;
using Analytics::ParameterMap;

// The cell holds a raw back pointer and does not own the manager. Each timer callback copies the
// shared_ptr, so the cell itself outlives the manager for as long as a timer needs it.
AbstractAdManager::AbstractAdManager() : m_self(std::make_shared<AbstractAdManager*>(this)) {}

AbstractAdManager::~AbstractAdManager() {
    *m_self = nullptr;
}

// ---- analytics ----

ParameterMap AbstractAdManager::PlacementParameters(const std::string& placement) {
    ParameterMap p;
    if (!placement.empty()) p.Add("placement", placement);
    return p;
}

// Without an analytics service the event is dropped, so callers need no check of their own.
void AbstractAdManager::SendEvent(const std::string& eventName, const ParameterMap* parameters) {
    if (m_analytics) m_analytics->CustomEvent(eventName, parameters, AnalyticsType::Default, true);
}

void AbstractAdManager::OnAdFailedEvent(Analytics::IAnalytics* analytics, const std::string& eventName,
                                        const std::string& errorCode, const std::string& placement) {
    if (!analytics) return;
    ParameterMap p;
    p.Add("fail_reason", errorCode);
    if (!placement.empty()) p.Add("placement", placement);
    analytics->CustomEvent(eventName, &p, AnalyticsType::Default, true);
}

void AbstractAdManager::OnAdFailedEvent(const std::string& eventName, const std::string& errorCode,
                                        const std::string& placement) {
    OnAdFailedEvent(m_analytics.get(), eventName, errorCode, placement);
}

bool AbstractAdManager::HasAds() const {
    engine::Engine* e = engine::Engine::Current();
    // Ads count as enabled when there is no current engine or the setting is absent.
    return !e || e->settings().GetInt("no_ads", 0) == 0;
}

void AbstractAdManager::Run(AdHandler& slot) {
    // The slot is emptied before the call, so a handler runs at most once per request and may
    // start another video that fills the same slot without having it wiped afterwards. A
    // moved-from std::function has an unspecified state, hence the explicit null.
    AdHandler f = std::move(slot);
    slot = nullptr;
    if (f) f();
}

// ---- rewarded video ----

void AbstractAdManager::TryShowRewardedVideo(AdHandler closedCommonAction, AdHandler finishedCommonAction,
                                             AdHandler finishedSuccessAction, ErrorHandler errorAction,
                                             const std::string& placement) {
    if (IsRewardedVideoReady()) {
        // Placement and callbacks are stored before the adapter is asked to show, so they are in
        // place even if it reports back from inside ShowRewardedVideo. A refused request leaves
        // the stored ones untouched.
        m_placement = placement;
        m_onRewardedVideoAdClosedCommonAction = std::move(closedCommonAction);
        m_onRewardedVideoAdFinishedCommonAction = std::move(finishedCommonAction);
        m_onRewardedVideoAdFinishedSuccessAction = std::move(finishedSuccessAction);
        m_onRewardedVideoAdErrorAction = std::move(errorAction);
        ParameterMap p = PlacementParameters(m_placement);
        SendEvent("ad_rewarded_start", &p);
        ShowRewardedVideo();
        return;
    }
    if (errorAction) errorAction("-1");
    OnAdFailedEvent("ad_rewarded_fail", "RewardedVideo is not ready", placement);
}

void AbstractAdManager::RewardedVideoAvailabilityChangedEvent(bool isAvailable) {
    EventOnRewardedVideoAvailabilityChanged.Raise(isAvailable);
}

void AbstractAdManager::RewardedVideoAdOpenedEvent() {
    EventOnRewardedVideoAdStartedEvent.Raise();
    // Both flags start afresh for each video; a leftover true would let a single report complete
    // the next reward.
    m_RewardedVideoAdClosed = false;
    m_RewardedVideoAdRewarded = false;
}

void AbstractAdManager::RewardedVideoAdClickedEvent() {
    EventOnRewardedVideoAdClickedEvent.Raise();
}

void AbstractAdManager::RewardedVideoAdRewardedEvent() {
    m_RewardedVideoAdRewarded = true;
    Run(m_onRewardedVideoAdFinishedCommonAction);
    // The two reports may come in either order, and the later one completes the reward. Rewarded
    // then closed: closed is still false here, so RewardedVideoAdClosedEvent completes it. Closed
    // then rewarded: closed is already true, so it completes here.
    if (m_RewardedVideoAdClosed) CompleteReward();
}

void AbstractAdManager::RewardedVideoAdClosedEvent() {
    m_RewardedVideoAdClosed = true;
    StartInterstitialCooldown();
    Run(m_onRewardedVideoAdClosedCommonAction);
    if (m_RewardedVideoAdRewarded) {
        CompleteReward();
    } else {
        ParameterMap p = PlacementParameters(m_placement);
        SendEvent("ad_rewarded_cancel", &p);
    }
}

void AbstractAdManager::CompleteReward() {
    ParameterMap p = PlacementParameters(m_placement);
    SendEvent("ad_rewarded_show", &p);
    Run(m_onRewardedVideoAdFinishedSuccessAction);
    EventOnRewardedVideoAdRewardedEvent.Raise();
}

void AbstractAdManager::RewardedVideoAdShowFailedEvent(const std::string& errorCode) {
    OnAdFailedEvent("ad_rewarded_fail", errorCode, m_placement);
    // Taken out of its slot before the call, as Run does for handlers without arguments.
    ErrorHandler onError = std::move(m_onRewardedVideoAdErrorAction);
    m_onRewardedVideoAdErrorAction = nullptr;
    if (onError) onError(errorCode);
    EventOnRewardedVideoAdShowFailed.Raise();
}

// ---- interstitial ----

bool AbstractAdManager::ShowInterstitial(const std::string& placement) {
    // Checked first, so a request during the pause returns false without sending a failure event.
    if (m_isInterstitialCooldown) {
        engine::Log::Info("Interstitial Cooldown");
        return false;
    }
    if (HasAds() && IsInterstitialReady()) {
        m_placement = placement;
        ParameterMap p = PlacementParameters(m_placement);
        SendEvent("ad_interstitial_start", &p);
        ShowInterstitial();
        return true;
    }
    if (IsInterstitialReady()) return false;  // ads are switched off
    engine::Log::Info("!IsInterstitialReady()");
    OnAdFailedEvent("ad_interstitial_fail", "Interstitial is not ready", placement);
    return false;
}

void AbstractAdManager::InterstitialAdClosedEvent() {
    StartInterstitialCooldown();
    ParameterMap p = PlacementParameters(m_placement);
    SendEvent("ad_interstitial_show", &p);
    EventOnInterstitialAdClosedEvent.Raise();
    LoadInterstitial();
}

void AbstractAdManager::InterstitialAdShowFailedEvent(const std::string& errorCode) {
    OnAdFailedEvent("ad_interstitial_fail", errorCode, m_placement);
    LoadInterstitial();
}

void AbstractAdManager::InterstitialAdLoadFailedEvent() {
    ReloadInterstitial();
}

void AbstractAdManager::InterstitialAdReadyEvent() {
    // Only a ready report resets the count, so the limit applies to consecutive failures.
    m_interstitialReloadAttempts = 0;
}

void AbstractAdManager::InterstitialAdClickedEvent() {
    EventOnInterstitialAdClickedEvent.Raise();
}

void AbstractAdManager::StartInterstitialCooldown() {
    m_isInterstitialCooldown = true;
    // The fallback equals the default in AbstractAdConfig.
    float seconds = m_adsConfig ? m_adsConfig->InterstitialTimeout() : 30.0f;
    std::shared_ptr<AbstractAdManager*> self = m_self;
    platform::rx::Observable::Timer(seconds)->Subscribe([self](const platform::rx::Unit&) {
        if (AbstractAdManager* m = *self) m->m_isInterstitialCooldown = false;
    });
}

void AbstractAdManager::ReloadInterstitial() {
    int maxAttempts = m_adsConfig ? m_adsConfig->m_intersitialReloadMaxAttempts() : 100;
    // With the defaults, counts 0 to 99 each schedule a reload 5 seconds later; at 100 no further
    // timer is started.
    if (m_interstitialReloadAttempts >= maxAttempts) {
        engine::Log::Info("Max interstitial reload attempts reached");
        return;
    }
    int seconds = m_adsConfig ? m_adsConfig->InterstitialReloadTimeoutSec() : 5;
    std::shared_ptr<AbstractAdManager*> self = m_self;
    platform::rx::Observable::Timer(static_cast<float>(seconds))
        ->Subscribe([self](const platform::rx::Unit&) {
            AbstractAdManager* m = *self;
            if (!m) return;
            // Counted when the timer fires, not when it is scheduled. Another failed load leads
            // back to ReloadInterstitial, which compares the new count.
            ++m->m_interstitialReloadAttempts;
            m->LoadInterstitial();
        });
}

// ---- banner ----

void AbstractAdManager::DisplayBanner() {
    if (HasAds() && m_isBannerLoaded)
        ShowBanner();
    else
        LoadBanner();
}

void AbstractAdManager::BannerAdLoadedEvent() {
    m_isBannerLoaded = true;
    // A null map sends the event without parameters, since banners have no placement.
    SendEvent("ad_banner_show", nullptr);
}

void AbstractAdManager::BannerAdClickedEvent() {
    EventOnBannerAdClickedEvent.Raise();
}

void AbstractAdManager::BannerAdLoadFailedEvent(const std::string& errorCode) {
    OnAdFailedEvent("ad_banner_fail", errorCode);
}

}  // namespace Tavok::Core::Ads
