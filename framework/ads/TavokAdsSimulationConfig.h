#pragma once
// Settings of the ads simulator: the outcome of every simulated rewarded video and how long
// a simulated video runs.
#include "engine/assets/Assets.h"

namespace Modules::Core::Scripts {

class TavokAdsSimulationConfig : public engine::Asset {
public:
    enum class AdsRewardCase : int {
        None = 0,           // no video can be started
        RewardWatched = 1,  // watched to the end, reward earned
        CloseReward = 2,    // closed by the user
        NoInternet = 3,     // the video fails to show
    };

    AdsRewardCase RewardCase() const { return m_rewardCase; }
    void SetRewardCase(AdsRewardCase c) { m_rewardCase = c; }
    // Seconds from the start of a simulated video to its end.
    float DelayToEndAds() const { return m_delayToEndAds; }

    static void Describe(engine::TypeBuilder<TavokAdsSimulationConfig>& t) {
        t.Field("m_rewardCase", &TavokAdsSimulationConfig::m_rewardCase);
        t.Field("m_delayToEndAds", &TavokAdsSimulationConfig::m_delayToEndAds);
    }

private:
    AdsRewardCase m_rewardCase = AdsRewardCase::RewardWatched;
    float m_delayToEndAds = 0.3f;
};

}  // namespace Modules::Core::Scripts
