/*
 * Drives the ad manager base class through a fake network adapter and checks the callbacks,
 * events, analytics and log lines that result. The fixture builds a container that supplies config
 * and analytics to the adapter. Tests call the public side through `ads` and play the network's
 * part through `adapter`, two pointers to the same object. Requests made by the base show up as
 * counters on the adapter, while analytics events pile up in a recorder until a test clears them.
 * Stepping the harness moves the cooldown and reload timers on, so each can be checked just before
 * and just after it ends.
 */
#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "engine/core/Registration.h"
#include "framework/FrameworkTypes.h"
#include "framework/ads/AbstractAdManager.h"
#include "platform/di/DiContainer.h"
#include "support/Harness.h"

using adstest::RecordingAnalytics;
using Tavok::Core::Ads::AbstractAdConfig;
using Tavok::Core::Ads::AbstractAdManager;
using Tavok::Core::Ads::IAds;
using Tavok::Core::Analytics::AnalyticsStatus;
using Tavok::Core::Analytics::AnalyticsType;
using Tavok::Core::Analytics::IAnalytics;
using Tavok::Core::Analytics::ParameterMap;

namespace {

// Adds nothing to the base, so the tests run on the base's own values, such as the 5 second reload
// delay and the 100 attempts that the reload test asserts.
class TestAdConfig : public AbstractAdConfig {};

// A network adapter of the tests' own: it counts the requests the base makes and reports
// what the test tells it to, through the base's notification operations.
class TestAdapter : public AbstractAdManager {
public:
    using AbstractAdManager::IsShareAdsData;
    using AbstractAdManager::SendStatus;
    using AbstractAdManager::ShowInterstitial;

    // Both kinds of ad start out ready; a test of a refusal sets the flag to false. Install()
    // makes a new adapter and so brings both back to true.
    bool rewardedReady = true;
    bool interstitialReady = true;
    // A counter proves that the base made the request, not that an ad appeared: no report follows
    // until the test sends one.
    int initialized = 0, showRewarded = 0, showInterstitial = 0, showBanner = 0, loadInterstitial = 0,
        loadBanner = 0, hideBanner = 0;

    void HideBanner() override { ++hideBanner; }

    // These forward straight to the base and impose no order, which lets a test send Closed()
    // before Rewarded() or repeat a report.
    void Opened() { RewardedVideoAdOpenedEvent(); }
    void Rewarded() { RewardedVideoAdRewardedEvent(); }
    void Closed() { RewardedVideoAdClosedEvent(); }
    void RewardedFailed(const std::string& code) { RewardedVideoAdShowFailedEvent(code); }
    void Availability(bool a) { RewardedVideoAvailabilityChangedEvent(a); }
    void RewardedClicked() { RewardedVideoAdClickedEvent(); }
    void InterstitialReady() { InterstitialAdReadyEvent(); }
    void InterstitialLoadFailed() { InterstitialAdLoadFailedEvent(); }
    void InterstitialShowFailed(const std::string& code) { InterstitialAdShowFailedEvent(code); }
    void InterstitialClicked() { InterstitialAdClickedEvent(); }
    void InterstitialClosed() { InterstitialAdClosedEvent(); }
    void BannerLoaded() { BannerAdLoadedEvent(); }
    void BannerClicked() { BannerAdClickedEvent(); }
    void BannerLoadFailed(const std::string& code) { BannerAdLoadFailedEvent(code); }

    // Leaves the builder untouched, so the adapter adds no description of its own to the
    // registered type.
    static void Describe(engine::TypeBuilder<TestAdapter>&) {}

protected:
    void ShowRewardedVideo() override { ++showRewarded; }
    // Declaring this name hides the base's other overloads of it; the using-declaration at the top
    // of the class brings them back.
    void ShowInterstitial() override { ++showInterstitial; }
    void ShowBanner() override { ++showBanner; }
    void LoadInterstitial() override { ++loadInterstitial; }
    void LoadBanner() override { ++loadBanner; }
    // The flags are read at the moment of the question, so a change made in mid-test counts from
    // the next request on.
    bool IsRewardedVideoReady() const override { return rewardedReady; }
    bool IsInterstitialReady() const override { return interstitialReady; }
    void OnInitialize() override { ++initialized; }
};

// Expected parameters of an event without a failure. An empty placement gives an empty map, which
// is still a map and differs from an event sent with no parameters at all.
ParameterMap Placement(const std::string& p) {
    return p.empty() ? ParameterMap{} : ParameterMap{{"placement", p}};
}
// The reason is entered even when it is empty, the placement only when it is not: Fail("") has one
// entry, Fail("509", "revive") has two.
ParameterMap Fail(const std::string& reason, const std::string& p = "") {
    ParameterMap m{{"fail_reason", reason}};
    if (!p.empty()) m.Add("placement", p);
    return m;
}

class AbstractAdManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tavok::RegisterFrameworkTypes();
        // The registry is a singleton while SetUp runs for each test, so the same two names are
        // registered again for every test run in one process.
        auto& r = engine::TypeRegistry::Instance();
        r.Register<TestAdConfig, AbstractAdConfig>("Test.TestAdConfig");
        r.Register<TestAdapter, AbstractAdManager>("Test.TestAdapter");
        Install();
    }

    // The container the product uses: config and analytics bound, the adapter under its
    // interfaces.
    void Install(const AnalyticsStatus* status = nullptr) {
        // Replaces everything a previous Install() made. The old adapter lives on only until ads
        // and adapter are reassigned below, and the new one starts with no cooldown, reports or
        // callbacks, which the tests that loop over cases rely on.
        m_container = std::make_unique<platform::di::DiContainer>();
        config = std::make_shared<TestAdConfig>();
        analytics = std::make_shared<RecordingAnalytics>();
        m_container->Bind<AbstractAdConfig>().FromInstance(config);
        m_container->Bind<IAnalytics>().FromInstance(analytics);
        // Bound only on request, so that tests can also cover the manager's own default, which is
        // Enabled. The value is copied, so the caller's variable need not outlive the call.
        if (status)
            m_container->Bind<AnalyticsStatus>().FromInstance(std::make_shared<AnalyticsStatus>(*status));
        // One instance serves both the interfaces and the class itself; resolving IAds and
        // TestAdapter below must give the same object.
        m_container->BindInterfacesAndSelfTo<TestAdapter>().AsSingle();
        // Injection comes after the last binding and before initialisation, so the manager already
        // has its config and analytics when OnInitialize() runs.
        m_container->InjectInstances();
        m_container->InitializeAll();
        ads = m_container->Resolve<IAds>();
        adapter = m_container->Resolve<TestAdapter>();
        // ASSERT macros return without a value, so Install() has to stay a void function.
        ASSERT_NE(adapter, nullptr);
    }

    // Events sent since the last call, by name.
    std::vector<std::string> TakeNames() {
        // The names are copied before the list is emptied. A test that also wants the parameters
        // must read them before calling this.
        auto n = analytics->Names();
        analytics->events.clear();
        return n;
    }

    // Declared first, so it is destroyed last: the manager and its container go while the harness
    // that runs their timers still exists.
    support::Harness h;
    std::unique_ptr<platform::di::DiContainer> m_container;
    std::shared_ptr<TestAdConfig> config;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::shared_ptr<IAds> ads;
    std::shared_ptr<TestAdapter> adapter;
};

// Counts the callbacks of one or more shows. The handlers capture this object's address, so it
// must stay in place for as long as the manager may call them. Counts add up when the same
// recorder is passed to several shows.
struct RewardRecorder {
    int closed = 0, finished = 0, success = 0, rewardedEvents = 0;
    std::vector<std::string> errors;
    IAds::AdHandler Closed() {
        return [this] { ++closed; };
    }
    IAds::AdHandler Finished() {
        return [this] { ++finished; };
    }
    IAds::AdHandler Success() {
        return [this] { ++success; };
    }
    IAds::ErrorHandler Error() {
        return [this](const std::string& c) { errors.push_back(c); };
    }
};

}  // namespace

TEST_F(AbstractAdManagerTest, InjectedAndInitialisedByTheContainer) {
    EXPECT_EQ(ads.get(), static_cast<IAds*>(adapter.get()));
    EXPECT_EQ(adapter->AdsConfig(), config);
    // InitializeAll() in the fixture reaches the adapter's hook exactly once.
    EXPECT_EQ(adapter->initialized, 1);
    EXPECT_EQ(adapter->loadInterstitial, 0) << "the first interstitial request is the adapter's";
    EXPECT_EQ(adapter->SendStatus(), AnalyticsStatus::Enabled);
    EXPECT_TRUE(adapter->IsShareAdsData());
    adapter->rewardedReady = false;
    adapter->interstitialReady = false;
    EXPECT_FALSE(ads->IsRewardedVideoAvailable());
    EXPECT_FALSE(ads->IsInterstitialAvailable());
}

TEST_F(AbstractAdManagerTest, DataSharingStatusIsInjectedWhenBoundAndSetByTheCall) {
    AnalyticsStatus awaiting = AnalyticsStatus::Awaiting;
    // Replaces the manager made by SetUp, which had no status bound, with one that is given
    // Awaiting.
    Install(&awaiting);
    EXPECT_EQ(adapter->SendStatus(), AnalyticsStatus::Awaiting);
    EXPECT_FALSE(adapter->IsShareAdsData());
    ads->OnShareAdsDataValueSet(AnalyticsStatus::Disabled);
    EXPECT_EQ(adapter->SendStatus(), AnalyticsStatus::Disabled);
    EXPECT_FALSE(adapter->IsShareAdsData());
    // Going back to Awaiting shares nothing either: of the three statuses only Enabled turns
    // sharing on.
    ads->OnShareAdsDataValueSet(AnalyticsStatus::Awaiting);
    EXPECT_FALSE(adapter->IsShareAdsData());
    ads->OnShareAdsDataValueSet(AnalyticsStatus::Enabled);
    EXPECT_TRUE(adapter->IsShareAdsData());
}

// A network may report the reward and the close in either order. Success, finished and the
// rewarded event must wait for the second report. A close that comes first is sent as a cancel,
// since no reward is known yet, and the reward that follows still adds the show event.
TEST_F(AbstractAdManagerTest, RewardCompletesOnTheSecondOfTheTwoReports) {
    struct Case {
        const char* name;
        bool rewardedFirst;
        std::vector<std::string> eventsAfterFirst;
        std::vector<std::string> eventsAfterSecond;
    };
    const Case cases[] = {
        {"rewarded then closed", true, {}, {"ad_rewarded_show"}},
        {"closed then rewarded", false, {"ad_rewarded_cancel"}, {"ad_rewarded_show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install();
        RewardRecorder r;
        int rewardedEvents = 0, started = 0;
        ads->EventOnRewardedVideoAdRewardedEvent.Add([&] { ++rewardedEvents; });
        ads->EventOnRewardedVideoAdStartedEvent.Add([&] { ++started; });
        ads->TryShowRewardedVideo(r.Closed(), r.Finished(), r.Success(), r.Error(), "shop");
        EXPECT_EQ(adapter->showRewarded, 1);
        EXPECT_EQ(TakeNames(), std::vector<std::string>{"ad_rewarded_start"});
        adapter->Opened();
        EXPECT_EQ(started, 1);

        if (c.rewardedFirst)
            adapter->Rewarded();
        else
            adapter->Closed();
        EXPECT_EQ(TakeNames(), c.eventsAfterFirst);
        EXPECT_EQ(r.success, 0);
        EXPECT_EQ(rewardedEvents, 0);

        if (c.rewardedFirst)
            adapter->Closed();
        else
            adapter->Rewarded();
        // Count and placement are checked before TakeNames() empties the list.
        ASSERT_EQ(analytics->events.size(), 1u);
        EXPECT_EQ(*analytics->events[0].parameters, Placement("shop"));
        EXPECT_EQ(TakeNames(), c.eventsAfterSecond);
        EXPECT_EQ(r.success, 1);
        EXPECT_EQ(r.closed, 1);
        EXPECT_EQ(r.finished, 1);
        EXPECT_EQ(rewardedEvents, 1);
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST_F(AbstractAdManagerTest, CallbacksRunOnceAndOpeningClearsTheReports) {
    RewardRecorder r;
    ads->TryShowRewardedVideo(r.Closed(), r.Finished(), r.Success(), r.Error(), "a");
    adapter->Opened();
    adapter->Rewarded();
    adapter->Closed();
    adapter->Rewarded();  // a repeated report finds the callbacks already spent
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.success, 1);
    // The next video starts from clean reports: closing it first is a cancel.
    ads->TryShowRewardedVideo(r.Closed(), r.Finished(), r.Success(), r.Error(), "b");
    // Drops the first video's events and the start of "b", leaving just what the close below
    // sends.
    analytics->events.clear();
    // Opening has to forget the earlier Rewarded() reports; a leftover one would pair with the
    // close below and complete a reward nobody earned.
    adapter->Opened();
    adapter->Closed();
    EXPECT_EQ(TakeNames(), std::vector<std::string>{"ad_rewarded_cancel"});
    // One close for each video, "a" and "b", while success stays at the 1 earned by "a".
    EXPECT_EQ(r.closed, 2);
    EXPECT_EQ(r.success, 1);
}

TEST_F(AbstractAdManagerTest, RewardedNotReadyFailsWithoutTouchingTheVideoInProgress) {
    RewardRecorder first, refused;
    ads->TryShowRewardedVideo(first.Closed(), first.Finished(), first.Success(), first.Error(), "first");
    analytics->events.clear();
    adapter->rewardedReady = false;

    ads->TryShowRewardedVideo(refused.Closed(), nullptr, nullptr, refused.Error(), "second");
    // The caller gets the code "-1", while analytics gets the readable reason checked below.
    EXPECT_EQ(refused.errors, std::vector<std::string>{"-1"});
    ads->TryShowRewardedVideo(nullptr, nullptr, nullptr, nullptr, "");  // no error callback
    ASSERT_EQ(analytics->events.size(), 2u);
    EXPECT_EQ(analytics->events[0].name, "ad_rewarded_fail");
    EXPECT_EQ(*analytics->events[0].parameters, Fail("RewardedVideo is not ready", "second"));
    EXPECT_EQ(*analytics->events[1].parameters, Fail("RewardedVideo is not ready"));
    // The single request is the first video's; neither refusal reached the adapter.
    EXPECT_EQ(adapter->showRewarded, 1);

    // The first video's callbacks and placement are still the ones in use.
    analytics->events.clear();
    adapter->Opened();
    adapter->Closed();
    EXPECT_EQ(first.closed, 1);
    EXPECT_EQ(refused.closed, 0);
    EXPECT_EQ(*analytics->events[0].parameters, Placement("first"));
}

TEST_F(AbstractAdManagerTest, RewardedShowFailurePassesTheNetworkCodeOn) {
    RewardRecorder r;
    int failedEvents = 0;
    ads->EventOnRewardedVideoAdShowFailed.Add([&] { ++failedEvents; });
    ads->TryShowRewardedVideo(r.Closed(), r.Finished(), r.Success(), r.Error(), "revive");
    analytics->events.clear();
    adapter->RewardedFailed("509");
    // The error callback is spent on "509", so "510" is not added to the errors. The public event
    // and the analytics event are still sent for both, hence two of each.
    adapter->RewardedFailed("510");
    EXPECT_EQ(r.errors, std::vector<std::string>{"509"});
    EXPECT_EQ(failedEvents, 2);
    ASSERT_EQ(analytics->events.size(), 2u);
    EXPECT_EQ(*analytics->events[0].parameters, Fail("509", "revive"));
    EXPECT_EQ(analytics->events[0].type, AnalyticsType::Default);
    EXPECT_TRUE(analytics->events[0].trackDefaultParams);
}

TEST_F(AbstractAdManagerTest, EmptyPlacementLeavesThePlacementEntryOut) {
    adapter->interstitialReady = true;
    ads->TryShowRewardedVideo(nullptr, nullptr, nullptr, nullptr, "");
    adapter->Opened();
    adapter->Closed();
    EXPECT_FALSE(ads->ShowInterstitial());  // the rewarded close paused interstitials
    // One second more than the default cooldown of 30 seconds.
    h.StepSeconds(31);
    EXPECT_TRUE(ads->ShowInterstitial());
    adapter->InterstitialClosed();
    // An empty code tells the two rules apart: fail_reason stays in the map with an empty value,
    // while the empty placement is left out.
    adapter->InterstitialShowFailed("");
    std::vector<std::string> names;
    for (auto& e : analytics->events) {
        names.push_back(e.name);
        ASSERT_TRUE(e.parameters.has_value()) << e.name;
        EXPECT_FALSE(e.parameters->Contains("placement")) << e.name;
        EXPECT_EQ(e.parameters->Contains("fail_reason"), e.name.ends_with("_fail")) << e.name;
    }
    // The attempt refused during the cooldown has no entry here; only the one that reached the
    // adapter sent a start.
    EXPECT_EQ(names,
              (std::vector<std::string>{"ad_rewarded_start", "ad_rewarded_cancel", "ad_interstitial_start",
                                        "ad_interstitial_show", "ad_interstitial_fail"}));
    EXPECT_EQ(*analytics->events.back().parameters, Fail(""));
}

TEST_F(AbstractAdManagerTest, InterstitialFlowAndCooldown) {
    int closedEvents = 0, clicks = 0;
    ads->EventOnInterstitialAdClosedEvent.Add([&] { ++closedEvents; });
    ads->EventOnInterstitialAdClickedEvent.Add([&] { ++clicks; });
    EXPECT_TRUE(ads->ShowInterstitial("level_end"));
    EXPECT_EQ(adapter->showInterstitial, 1);
    EXPECT_EQ(analytics->events.back().name, "ad_interstitial_start");
    EXPECT_EQ(*analytics->events.back().parameters, Placement("level_end"));
    adapter->InterstitialClicked();
    // The close does three things: it starts the cooldown, requests the next interstitial and
    // sends the show event with the placement remembered from ShowInterstitial().
    adapter->InterstitialClosed();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(closedEvents, 1);
    EXPECT_EQ(adapter->loadInterstitial, 1);
    EXPECT_EQ(analytics->events.back().name, "ad_interstitial_show");
    EXPECT_EQ(*analytics->events.back().parameters, Placement("level_end"));

    analytics->events.clear();
    // The cooldown runs for 30 seconds from the close: refused at 29.5, allowed after one more
    // second at 30.5.
    h.StepSeconds(29.5f);
    EXPECT_FALSE(ads->ShowInterstitial("again"));
    EXPECT_EQ(h.log().Count("Interstitial Cooldown"), 1u);
    // A refusal by the cooldown is logged but sends no analytics event, unlike one for an ad that
    // is not ready.
    EXPECT_TRUE(analytics->events.empty());
    EXPECT_EQ(adapter->showInterstitial, 1);
    h.StepSeconds(1.0f);
    EXPECT_TRUE(ads->ShowInterstitial("again"));
    EXPECT_EQ(adapter->showInterstitial, 2);
}

TEST_F(AbstractAdManagerTest, CooldownLengthComesFromTheRemoteField) {
    // Set after the manager was initialised, so the length must be read later than that. With 2
    // seconds, the attempt at 1.5 is refused and the one at 2.5 goes through.
    config->SetJsonToConfig("interstitial_timeout", "2");
    ads->ShowInterstitial();
    adapter->InterstitialClosed();
    h.StepSeconds(1.5f);
    EXPECT_FALSE(ads->ShowInterstitial());
    h.StepSeconds(1.0f);
    EXPECT_TRUE(ads->ShowInterstitial());
}

TEST_F(AbstractAdManagerTest, CooldownDuringACooldownEndsWithTheFirstTimer) {
    adapter->InterstitialClosed();  // cooldown until t = 30
    h.StepSeconds(20);
    // Despite its name, this call starts a cooldown; it does not end the one that is running.
    ads->ClearInterstitialTimer();  // a second one until t = 50
    EXPECT_FALSE(ads->ShowInterstitial());
    // At t = 30.5 the first timer has ended and the second has not. The timers share one pause, so
    // whichever ends first lifts it for both.
    h.StepSeconds(10.5f);
    EXPECT_TRUE(ads->ShowInterstitial()) << "the first timer's end clears the pause";
}

TEST_F(AbstractAdManagerTest, RewardedCloseAlwaysStartsTheCooldown) {
    for (bool rewarded : {false, true}) {
        SCOPED_TRACE(rewarded ? "rewarded" : "cancelled");
        // A new manager for each case, so the second one's cooldown can only come from its own
        // close.
        Install();
        ads->TryShowRewardedVideo(nullptr, nullptr, nullptr, nullptr, "x");
        adapter->Opened();
        if (rewarded) adapter->Rewarded();
        adapter->Closed();
        EXPECT_FALSE(ads->ShowInterstitial());
        h.StepSeconds(30.5f);
        EXPECT_TRUE(ads->ShowInterstitial());
    }
}

TEST_F(AbstractAdManagerTest, InterstitialNotReadyIsReportedAndShowFailureReloads) {
    adapter->interstitialReady = false;
    EXPECT_FALSE(ads->ShowInterstitial("menu"));
    EXPECT_EQ(h.log().Count("!IsInterstitialReady()"), 1u);
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].name, "ad_interstitial_fail");
    EXPECT_EQ(*analytics->events[0].parameters, Fail("Interstitial is not ready", "menu"));

    adapter->interstitialReady = true;
    ads->ShowInterstitial("menu2");
    // The reload after a failed show is requested at once, with no timer: the harness is not
    // stepped before the count is checked.
    adapter->InterstitialShowFailed("IS-7");
    EXPECT_EQ(*analytics->events.back().parameters, Fail("IS-7", "menu2"));
    EXPECT_EQ(adapter->loadInterstitial, 1);
    EXPECT_TRUE(ads->ShowInterstitial()) << "a failed show starts no cooldown";
}

TEST_F(AbstractAdManagerTest, NoAdsSwitchesInterstitialsAndTheBannerOffButNotRewarded) {
    // Changed after the manager was built, and again further down, so the setting has to be looked
    // up on each call.
    h.settings().SetInt("no_ads", 1);
    EXPECT_FALSE(ads->ShowInterstitial("menu"));
    EXPECT_EQ(adapter->showInterstitial, 0);
    EXPECT_TRUE(analytics->events.empty());
    // Turning ads off refuses silently, where the cooldown leaves a log line.
    EXPECT_TRUE(h.log().lines().empty());

    // Readiness is checked before no_ads, so an interstitial that is not ready is still logged and
    // reported with ads switched off.
    adapter->interstitialReady = false;
    EXPECT_FALSE(ads->ShowInterstitial("menu"));
    EXPECT_EQ(h.log().Count("!IsInterstitialReady()"), 1u);
    EXPECT_EQ(TakeNames(), std::vector<std::string>{"ad_interstitial_fail"});

    adapter->BannerLoaded();
    ads->DisplayBanner();
    ads->DisplayBanner();
    // With no_ads set, each DisplayBanner() ends in a load request, even after the banner was
    // reported loaded: two calls, two loads, nothing shown.
    EXPECT_EQ(adapter->loadBanner, 2);
    EXPECT_EQ(adapter->showBanner, 0);

    RewardRecorder r;
    ads->TryShowRewardedVideo(r.Closed(), r.Finished(), r.Success(), r.Error(), "shop");
    adapter->Opened();
    adapter->Rewarded();
    adapter->Closed();
    EXPECT_EQ(r.success, 1);

    h.settings().SetInt("no_ads", 0);
    // The loaded report from before still counts, so the banner shows without a new one.
    ads->DisplayBanner();
    EXPECT_EQ(adapter->showBanner, 1);
}

TEST_F(AbstractAdManagerTest, LoadFailuresReloadAtMostTheMaximumInARow) {
    const int kMax = 100;
    const int kReloadSec = config->InterstitialReloadTimeoutSec();
    // The step counts below are built on these two values, so a changed default stops the test
    // here and not somewhere in the loop.
    ASSERT_EQ(config->m_intersitialReloadMaxAttempts(), kMax);
    ASSERT_EQ(kReloadSec, 5);
    for (int i = 0; i < kMax; ++i) {
        adapter->InterstitialLoadFailed();
        // 5 * 4 - 1 = 19 steps of 0.25 make 4.75 seconds, just short of the delay. The two steps
        // that follow reach 5.25 and let the timer fire.
        h.StepWithDt(0.25f, kReloadSec * 4 - 1);
        ASSERT_EQ(adapter->loadInterstitial, i) << "the reload waits for its timer";
        h.StepWithDt(0.25f, 2);
        ASSERT_EQ(adapter->loadInterstitial, i + 1);
    }
    EXPECT_EQ(h.log().Count("Max interstitial reload attempts reached"), 0u);
    // Failure number 101 in a row: it is logged and starts no timer. The 40 steps after it cover
    // 10 seconds, twice the delay, and the count stays at 100.
    adapter->InterstitialLoadFailed();
    h.StepWithDt(0.25f, kReloadSec * 8);
    EXPECT_EQ(adapter->loadInterstitial, kMax);
    EXPECT_EQ(h.log().Count("Max interstitial reload attempts reached"), 1u);
    // The limit holds until a ready report arrives, and each further failure logs it again.
    adapter->InterstitialLoadFailed();
    EXPECT_EQ(h.log().Count("Max interstitial reload attempts reached"), 2u);

    // A ready report starts the count again.
    adapter->InterstitialReady();
    adapter->InterstitialLoadFailed();
    // 21 steps are 5.25 seconds, enough for one reload, which brings the total to 101.
    h.StepWithDt(0.25f, kReloadSec * 4 + 1);
    EXPECT_EQ(adapter->loadInterstitial, kMax + 1);
    EXPECT_EQ(h.log().Count("Max interstitial reload attempts reached"), 2u);
}

TEST_F(AbstractAdManagerTest, BannerIsShownOnlyOnceLoaded) {
    int clicks = 0;
    ads->EventOnBannerAdClickedEvent.Add([&] { ++clicks; });
    // Nothing is loaded yet, so this call turns into a load request; the caller has to ask again
    // once the banner has arrived.
    ads->DisplayBanner();
    EXPECT_EQ(adapter->loadBanner, 1);
    EXPECT_EQ(adapter->showBanner, 0);
    adapter->BannerLoadFailed("no fill");
    adapter->BannerLoaded();
    EXPECT_EQ(adapter->showBanner, 0) << "loading does not show";
    ads->DisplayBanner();
    EXPECT_EQ(adapter->showBanner, 1);
    adapter->BannerClicked();
    ads->HideBanner();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(adapter->hideBanner, 1);
    // The whole sequence sends two events, a failure that carries the network's code and one show.
    // The click and the hiding add none.
    ASSERT_EQ(analytics->events.size(), 2u);
    EXPECT_EQ(analytics->events[0].name, "ad_banner_fail");
    EXPECT_EQ(*analytics->events[0].parameters, Fail("no fill"));
    EXPECT_EQ(analytics->events[1].name, "ad_banner_show");
    EXPECT_FALSE(analytics->events[1].parameters.has_value()) << "no map is passed";
}

TEST_F(AbstractAdManagerTest, AvailabilityAndClicksAreRaised) {
    std::vector<bool> availability;
    int clicks = 0;
    ads->EventOnRewardedVideoAvailabilityChanged.Add([&](bool a) { availability.push_back(a); });
    ads->EventOnRewardedVideoAdClickedEvent.Add([&] { ++clicks; });
    adapter->Availability(true);
    adapter->Availability(false);
    adapter->RewardedClicked();
    // The value is passed on unchanged and in order, and none of these three reports goes to
    // analytics.
    EXPECT_EQ(availability, (std::vector<bool>{true, false}));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(analytics->events.empty());
}

TEST_F(AbstractAdManagerTest, StaticFailureEventGoesThroughTheGivenService) {
    RecordingAnalytics other;
    // Static, so it uses the service it is handed and not the fixture's. The empty reason is kept
    // in the map, as with a failed show.
    AbstractAdManager::OnAdFailedEvent(&other, "ad_custom_fail", "", "p");
    ASSERT_EQ(other.events.size(), 1u);
    EXPECT_EQ(*other.events[0].parameters, Fail("", "p"));
    // A null service is accepted; there is nothing to compare, so returning is the whole check.
    AbstractAdManager::OnAdFailedEvent(nullptr, "ignored", "x");
}

TEST_F(AbstractAdManagerTest, TimerEndingAfterTheManagerIsGoneDoesNothing) {
    // Starts the 5 second reload timer, which is still pending when the manager goes.
    adapter->InterstitialLoadFailed();
    // The container and both pointers share the manager, so all three must let go before it is
    // destroyed.
    ads.reset();
    adapter.reset();
    m_container.reset();
    h.StepSeconds(6);  // must not touch the freed manager
    SUCCEED();
}
