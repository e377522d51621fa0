/*
 * Drives the simulator through its IAds interface and compares what it reports, in which order and
 * after how many frames. The fixture binds the simulator in a container, subscribes to its events
 * and writes events and callbacks as text into one list, so their interleaving can be checked. A
 * test picks an outcome in the shared config, calls Show, steps the harness and drains the list
 * with Take.
 */
#include <gtest/gtest.h>

#include "framework/FrameworkTypes.h"
#include "framework/ads/TavokAdsSimulator.h"
#include "platform/di/DiContainer.h"
#include "support/Harness.h"

using Modules::Core::Scripts::TavokAdsSimulationConfig;
using Modules::Core::Scripts::TavokAdsSimulator;
using Tavok::Core::Ads::IAds;
using Case = TavokAdsSimulationConfig::AdsRewardCase;

namespace {

// Frames of 1/60 s: the default 0.3 s delay ends in frame 18.
class TavokAdsSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tavok::RegisterFrameworkTypes();
        // Bound as an instance and also kept by the fixture, so that a later SetRewardCase reaches
        // the settings the simulator reads.
        config = std::make_shared<TavokAdsSimulationConfig>();
        m_container.Bind<TavokAdsSimulationConfig>().FromInstance(config);
        m_container.Bind<IAds>().To<TavokAdsSimulator>().AsCached();
        m_container.InjectInstances();
        ads = m_container.Resolve<IAds>();
        ASSERT_NE(ads, nullptr);
        // The cast relies on the binding of IAds to TavokAdsSimulator above. The raw pointer owns
        // nothing and is valid as long as ads holds the object.
        simulator = static_cast<TavokAdsSimulator*>(ads.get());
        ads->EventOnRewardedVideoAvailabilityChanged.Add(
            [this](bool a) { seen.push_back(a ? "available" : "unavailable"); });
        ads->EventOnRewardedVideoAdShowFailed.Add([this] { seen.push_back("show failed"); });
        ads->EventOnRewardedVideoAdStartedEvent.Add([this] { seen.push_back("started"); });
        ads->EventOnRewardedVideoAdRewardedEvent.Add([this] { seen.push_back("rewarded"); });
        // Makes handlers for events that these tests do not expect: if one fires, its extra entry
        // breaks the exact list comparison.
        auto never = [this](const char* what) { return [this, what] { seen.push_back(what); }; };
        ads->EventOnRewardedVideoAdClickedEvent.Add(never("rewarded clicked"));
        ads->EventOnInterstitialAdClickedEvent.Add(never("interstitial clicked"));
        ads->EventOnInterstitialAdClosedEvent.Add(never("interstitial closed"));
        ads->EventOnBannerAdClickedEvent.Add(never("banner clicked"));
    }

    // The tag tells the callbacks of different requests apart. Event entries carry no tag, since
    // the events do not say which request they belong to.
    void Show(const std::string& tag = "") {
        ads->TryShowRewardedVideo(
            [this, tag] { seen.push_back("onClosed" + tag); },
            [this, tag] { seen.push_back("onFinished" + tag); },
            [this, tag] { seen.push_back("onFinishedSuccess" + tag); },
            [this, tag](const std::string& c) { seen.push_back("onError(" + c + ")" + tag); }, "placement");
    }
    // Empties the list, so each comparison covers only what arrived since the previous Take.
    std::vector<std::string> Take() {
        auto s = seen;
        seen.clear();
        return s;
    }

    // Declared first and therefore destroyed last, after the container and the simulator.
    support::Harness h;
    platform::di::DiContainer m_container;
    std::shared_ptr<TavokAdsSimulationConfig> config;
    std::shared_ptr<IAds> ads;
    TavokAdsSimulator* simulator = nullptr;
    std::vector<std::string> seen;
};

}  // namespace

TEST_F(TavokAdsSimulatorTest, EachCasePlaysItsSequenceWithItsTiming) {
    // The entries of inside arrive before TryShowRewardedVideo returns, those of afterDelay when
    // the timer ends. None and NoInternet finish at once, so they have no delayed part and the
    // simulator is not showing afterwards.
    struct Row {
        Case rewardCase;
        bool available;
        std::vector<std::string> inside;
        std::vector<std::string> afterDelay;
        bool runningDuringDelay;
    };
    const Row rows[] = {
        {Case::None, true, {"onError(-1)"}, {}, false},
        {Case::RewardWatched, true, {"available", "started"}, {"rewarded", "onFinishedSuccess"}, true},
        {Case::CloseReward, true, {"available", "started"}, {"rewarded", "onClosed"}, true},
        {Case::NoInternet, false, {"unavailable", "show failed", "onError(-1)"}, {}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.rewardCase));
        config->SetRewardCase(r.rewardCase);
        EXPECT_EQ(ads->IsRewardedVideoAvailable(), r.available);
        EXPECT_TRUE(ads->IsInterstitialAvailable());
        Show();
        EXPECT_EQ(Take(), r.inside);
        EXPECT_EQ(simulator->IsRewardShowing(), r.runningDuringDelay);
        // 17 frames fall short of the 0.3 s delay and 19 pass it. Checking on both sides of frame
        // 18 keeps the test independent of how summed frame times round at the exact end.
        h.Step(17);  // 0.283 s
        EXPECT_TRUE(Take().empty());
        h.Step(2);  // 0.317 s
        EXPECT_EQ(Take(), r.afterDelay);
        EXPECT_FALSE(simulator->IsRewardShowing());
        h.Step(60);
        EXPECT_TRUE(Take().empty()) << "onFinished is never called, nothing else arrives";
    }
}

TEST_F(TavokAdsSimulatorTest, RequestDuringARunningVideoIsRefused) {
    Show(" 1");
    h.Step(10);
    // After 10 frames (0.167 s) the first video is still running. The refused request gets just
    // its own onError, without a "show failed" event, and does not restart the timer: 10 + 9 = 19
    // frames finish the first video.
    Show(" 2");
    EXPECT_EQ(Take(), (std::vector<std::string>{"available", "started", "onError(-1) 2"}));
    h.Step(9);
    EXPECT_EQ(Take(), (std::vector<std::string>{"rewarded", "onFinishedSuccess 1"}));
    Show(" 3");  // idle again
    h.Step(19);
    EXPECT_EQ(Take(), (std::vector<std::string>{"available", "started", "rewarded", "onFinishedSuccess 3"}));
}

TEST_F(TavokAdsSimulatorTest, RunningVideoKeepsTheOutcomePickedAtItsStart) {
    Show();
    // Changed while the first video runs: that one still ends with onFinishedSuccess, and only the
    // next Show ends with onClosed.
    config->SetRewardCase(Case::CloseReward);
    h.Step(19);
    EXPECT_EQ(Take(), (std::vector<std::string>{"available", "started", "rewarded", "onFinishedSuccess"}));
    Show();
    h.Step(19);
    EXPECT_EQ(Take(), (std::vector<std::string>{"available", "started", "rewarded", "onClosed"}));
}

TEST_F(TavokAdsSimulatorTest, MissingCallbacksAreSkipped) {
    // Events are still raised when the callbacks are null. None adds nothing to the list, because
    // its whole result is an onError callback.
    for (Case c : {Case::None, Case::RewardWatched, Case::NoInternet}) {
        config->SetRewardCase(c);
        ads->TryShowRewardedVideo(nullptr, nullptr, nullptr, nullptr, "");
        // Lets the timer of RewardWatched end before the next case; otherwise the NoInternet
        // request would be refused as overlapping.
        h.Step(19);
    }
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"available", "started", "rewarded", "unavailable", "show failed"}));
}

TEST_F(TavokAdsSimulatorTest, InterstitialsAndBannerAreAcceptedAndDoNothing) {
    EXPECT_TRUE(ads->ShowInterstitial());
    EXPECT_TRUE(ads->ShowInterstitial("level_end"));
    ads->DisplayBanner();
    ads->HideBanner();
    ads->ClearInterstitialTimer();
    ads->OnShareAdsDataValueSet(Tavok::Core::Analytics::AnalyticsStatus::Disabled);
    h.Step(60);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(h.log().lines().empty());
}

TEST_F(TavokAdsSimulatorTest, TimerEndingAfterTheSimulatorIsGoneDoesNothing) {
    // Made outside the container, so the fixture's event handlers are not attached and the test
    // watches its own callback instead.
    auto own = std::make_shared<TavokAdsSimulator>();  // no settings injected: the defaults apply
    bool success = false;
    own->TryShowRewardedVideo(
        nullptr, nullptr, [&] { success = true; }, nullptr, "");
    EXPECT_TRUE(own->IsRewardShowing());
    // Drops the last reference while the 0.3 s timer is pending. The 30 frames that follow (0.5 s)
    // pass its end, so the timer must cope with a simulator that no longer exists.
    own.reset();
    h.Step(30);
    EXPECT_FALSE(success);
}
