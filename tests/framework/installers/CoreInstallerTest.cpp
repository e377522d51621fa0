/*
 * Checks what the core installer binds, that it runs ahead of the other installers, and that the
 * resolved services work together. The ProjectContext is shared by the whole process, so the
 * fixture shuts it down before and after each test and registers the core installer anew. Tests
 * then either call Installed(), which runs the installers and hands out the container, or install
 * into a container of their own. The last test takes the full path through InstallFramework,
 * including the attribution start.
 */
#include <gtest/gtest.h>

#include "framework/FrameworkTypes.h"
#include "framework/ads/IAds.h"
#include "framework/ads/TavokAdsSimulationConfig.h"
#include "framework/ads/TavokAdsSimulator.h"
#include "framework/analytics/IAnalytics.h"
#include "framework/analytics/TavokAnalitycsDummy.h"
#include "framework/analytics/appsflyer/AppsFlyerManager.h"
#include "framework/core/commands/ActionCommand.h"
#include "framework/core/installers/CoreInstaller.h"
#include "framework/core/installers/InstallFramework.h"
#include "framework/core/storage/IStorage.h"
#include "framework/core/storage/Storage.h"
#include "platform/di/ProjectContext.h"
#include "platform/di/SignalBus.h"
#include "platform/sdk/AttributionSdk.h"
#include "support/Harness.h"

using Modules::Core::Scripts::TavokAdsSimulationConfig;
using Modules::Core::Scripts::TavokAdsSimulator;
using platform::di::ProjectContext;
using Tavok::Core::CoreInstaller;

namespace {

// A plain installer that notes when it ran and what was bound by then.
class NotingInstaller : public platform::di::Installer {
public:
    // The log is kept by reference, so the vector must outlive the installer's run.
    NotingInstaller(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void InstallBindings() override {
        // The IAds binding comes from the core installer, so its presence tells whether core has
        // already run.
        m_log.push_back(m_name +
                        (Container().HasBinding<Tavok::Core::Ads::IAds>() ? " after core" : " before core"));
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class CoreInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tavok::RegisterFrameworkTypes();
        // Shutdown comes before the registration, so a context left by an earlier test is gone
        // when the core installer is registered.
        ProjectContext::Shutdown();
        CoreInstaller::ProjectContextRegistration();
        CoreInstaller::ProjectContextRegistration();  // once per run, whatever the calls
    }
    void TearDown() override { ProjectContext::Shutdown(); }
    platform::di::DiContainer& Installed() { return ProjectContext::EnsureIsInstalled().Container(); }

    // As a fixture member, the harness is built before SetUp and destroyed after TearDown, so the
    // context is shut down while the harness still exists.
    support::Harness h;
};

}  // namespace

TEST_F(CoreInstallerTest, GoesFirstAmongTheContextsInstallers) {
    std::vector<std::string> ran;
    auto a = std::make_shared<NotingInstaller>("a", ran);
    auto b = std::make_shared<NotingInstaller>("b", ran);
    // The list is set after SetUp registered the core installer, yet core must still come out in
    // front.
    ProjectContext::Instance().SetNormalInstallers({a, b});
    ProjectContext::EnsureIsInstalled();
    EXPECT_EQ(ran, (std::vector<std::string>{"a after core", "b after core"}));
    const auto& list = ProjectContext::Instance().NormalInstallers();
    // Two installers from the test plus one core installer, although SetUp registered it twice.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(dynamic_cast<CoreInstaller*>(list[0].get()), nullptr);
    EXPECT_EQ(list[1], a);
    EXPECT_EQ(list[2], b);
}

TEST_F(CoreInstallerTest, MakesTheSixBindings) {
    platform::di::DiContainer c;
    CoreInstaller installer;
    installer.InstallInto(c);
    // The exact count makes this test fail when a binding is added, so the list below has to grow
    // with the installer.
    EXPECT_EQ(c.bindingCount(), 6u);
    EXPECT_TRUE(c.HasBinding<platform::di::SignalBus>());
    EXPECT_TRUE(c.HasBinding<TavokAdsSimulationConfig>());
    EXPECT_TRUE(c.HasBinding<Tavok::Storage::IStorage>());
    EXPECT_TRUE(c.HasBinding<Tavok::Core::Commands::custom::ActionCommand::Factory>());
    EXPECT_TRUE(c.HasBinding<Tavok::Core::Ads::IAds>());
    EXPECT_TRUE(c.HasBinding<Tavok::Core::Analytics::IAnalytics>());
}

TEST_F(CoreInstallerTest, ServicesAreSharedWithinTheContainer) {
    auto& c = Installed();
    auto storage = c.Resolve<Tavok::Storage::IStorage>();
    ASSERT_NE(storage, nullptr);
    // Resolving twice and comparing addresses shows a single shared instance; the casts that
    // follow check which implementation stands behind each interface.
    EXPECT_EQ(storage, c.Resolve<Tavok::Storage::IStorage>());
    EXPECT_NE(dynamic_cast<Tavok::Storage::Storage*>(storage.get()), nullptr);

    auto ads = c.Resolve<Tavok::Core::Ads::IAds>();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads, c.Resolve<Tavok::Core::Ads::IAds>());
    EXPECT_NE(dynamic_cast<TavokAdsSimulator*>(ads.get()), nullptr);

    auto analytics = c.Resolve<Tavok::Core::Analytics::IAnalytics>();
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(analytics, c.Resolve<Tavok::Core::Analytics::IAnalytics>());
    EXPECT_NE(dynamic_cast<Modules::Core::Scripts::TavokAnalitycsDummy*>(analytics.get()), nullptr);
    EXPECT_NE(c.Resolve<platform::di::SignalBus>(), nullptr);
}

TEST_F(CoreInstallerTest, SimulatorRunsOnTheDefaultsBoundAtStart) {
    auto& c = Installed();
    auto config = c.Resolve<TavokAdsSimulationConfig>();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->RewardCase(), TavokAdsSimulationConfig::AdsRewardCase::RewardWatched);
    EXPECT_FLOAT_EQ(config->DelayToEndAds(), 0.3f);
    auto ads = c.Resolve<Tavok::Core::Ads::IAds>();
    // The simulator holds the very object that the container gives out, which is why the change to
    // NoInternet further down takes effect without a new simulator.
    EXPECT_EQ(static_cast<TavokAdsSimulator*>(ads.get())->SimulationConfig(), config);

    // Every rewarded video succeeds 0.3 s after the call.
    bool success = false;
    ads->TryShowRewardedVideo(
        nullptr, nullptr, [&] { success = true; }, nullptr, "");
    // The delay of 0.3 s must fall between 17 and 19 steps. That fits a step of about 1/60 s:
    // 17/60 is 0.283 and 19/60 is 0.317. Another step length or default delay needs other counts
    // here.
    h.Step(17);
    EXPECT_FALSE(success);
    h.Step(2);
    EXPECT_TRUE(success);

    config->SetRewardCase(TavokAdsSimulationConfig::AdsRewardCase::NoInternet);
    EXPECT_FALSE(ads->IsRewardedVideoAvailable());
}

TEST_F(CoreInstallerTest, FactoryMakesActionCommandsThatRunTheirAction) {
    using Tavok::Core::Commands::custom::ActionCommand;
    auto factory = Installed().Resolve<ActionCommand::Factory>();
    ASSERT_NE(factory, nullptr);
    int runs = 0;
    // The action receives a completion callback and calls it itself. The lambda refers to the
    // local counter, which is read right after Execute, so the action has to run within that call.
    auto command = factory->Create([&](const std::function<void(bool)>& complete) {
        ++runs;
        complete(true);
    });
    ASSERT_NE(command, nullptr);
    command->Execute();
    EXPECT_EQ(runs, 1);
}

TEST(InstallFrameworkTest, InstallsTheServicesAndStartsAttributionFromTheProjectContext) {
    support::HarnessOptions options;
    options.assetsDir = DEEPLINE_SOURCE_ASSETS;
    support::Harness h(options);
    // This test does not use the fixture, so it clears the context and the recorded SDK calls
    // itself; the call counts below start from zero.
    platform::di::ProjectContext::Shutdown();
    platform::sdk::AttributionSdk::Reset();
    Tavok::Core::InstallFramework(h.engine());
    auto& c = ProjectContext::Instance().Container();
    EXPECT_TRUE(ProjectContext::Instance().installed());
    EXPECT_NE(c.Resolve<Tavok::Core::Ads::IAds>(), nullptr);

    // The instance is read before the manager is first resolved, so it must have been made by the
    // installation itself.
    auto* manager = Tavok::Appsflyer::AppsFlyerManager::Instance();
    ASSERT_NE(manager, nullptr) << "made when the container started";
    EXPECT_EQ(c.Resolve<Tavok::Appsflyer::AppsFlyerManager>().get(), manager);
    EXPECT_TRUE(manager->sceneObject().keptAcrossLoads());
    h.Step();
    // Stops the test on a wrong count, so the element access below has an entry to read.
    ASSERT_EQ(platform::sdk::AttributionSdk::Calls().size(), 2u);
    EXPECT_EQ(platform::sdk::AttributionSdk::Calls()[0].operation, "InitSdk");

    // A second install does nothing more.
    Tavok::Core::InstallFramework(h.engine());
    h.Step();
    // Still two calls after another install and another step: the attribution start was not
    // repeated.
    EXPECT_EQ(platform::sdk::AttributionSdk::Calls().size(), 2u);
    platform::di::ProjectContext::Shutdown();
    platform::sdk::AttributionSdk::Reset();
}
