/*
 * Plays out a rewarded video in stages: a request stores the caller's handlers, picks the one that
 * fits the configured case, raises the events and, unless there is no internet, leaves the handler
 * to a timer. The case is read from the settings again at each stage. The timer reaches the
 * simulator through m_self, a shared cell holding its address.
 */
#include "framework/ads/TavokAdsSimulator.h"

#include "platform/rx/Observable.h"

namespace Modules::Core::Scripts {

TavokAdsSimulator::TavokAdsSimulator() : m_self(std::make_shared<TavokAdsSimulator*>(this)) {}

// Pending timer callbacks hold their own share of the cell, so after this they read null instead
// of a dangling address.
TavokAdsSimulator::~TavokAdsSimulator() {
    *m_self = nullptr;
}

TavokAdsSimulator::Case TavokAdsSimulator::RewardCase() const {
    // Without settings the simulator behaves as with fresh ones.
    return m_simulationConfig ? m_simulationConfig->RewardCase() : Case::RewardWatched;
}

bool TavokAdsSimulator::GetRewardAvailability() const {
    return RewardCase() != Case::NoInternet;
}

// Returns a copy of the handler stored last, so TryShowRewardedVideo must fill the fields first.
TavokAdsSimulator::AdHandler TavokAdsSimulator::GetCallback() const {
    switch (RewardCase()) {
        case Case::RewardWatched:
            return RewardWatchedCallback;
        case Case::CloseReward:
            return RewardClosedCallback;
        case Case::NoInternet:
            return NoInternetCallback;
        default:
            return nullptr;
    }
}

void TavokAdsSimulator::TryShowRewardedVideo(AdHandler onClosed, AdHandler onFinished,
                                             AdHandler onFinishedSuccess, ErrorHandler onError,
                                             const std::string& placement) {
    // Checked before the handlers are stored, so a refused request leaves those of the running
    // video in place.
    if (m_isRewardShowing || RewardCase() == Case::None) {
        if (onError) onError("-1");
        return;
    }
    RewardWatchedCallback = std::move(onFinishedSuccess);
    RewardClosedCallback = std::move(onClosed);
    // Wraps the error handler, which takes a code, into the argument-free shape GetCallback
    // returns.
    NoInternetCallback = [onError] {
        if (onError) onError("-1");
    };
    InvokeSimulation(GetCallback());
}

void TavokAdsSimulator::InvokeSimulation(AdHandler callback) {
    EventOnRewardedVideoAvailabilityChanged.Raise(RewardCase() != Case::NoInternet);
    if (RewardCase() == Case::NoInternet) {
        EventOnRewardedVideoAdShowFailed.Raise();
        if (callback) callback();
        return;
    }
    EventOnRewardedVideoAdStartedEvent.Raise();
    m_isRewardShowing = true;
    float delay = m_simulationConfig ? m_simulationConfig->DelayToEndAds() : 0.3f;
    std::shared_ptr<TavokAdsSimulator*> self = m_self;
    platform::rx::Observable::Timer(delay)->Subscribe(
        [self, callback = std::move(callback)](const platform::rx::Unit&) {
            TavokAdsSimulator* s = *self;
            if (!s) return;
            s->EventOnRewardedVideoAdRewardedEvent.Raise();
            if (callback) callback();
            // Cleared after the callback, so a request made from inside it is still refused with
            // "-1".
            s->m_isRewardShowing = false;
        });
}

}  // namespace Modules::Core::Scripts
