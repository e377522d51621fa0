/*
 * Checks which calls the manager makes on the attribution SDK, in which order and with which key
 * and app identifier. The SDK records its calls in static state, so the fixture clears it around
 * each test. The manager calls the SDK in its first frame, not on waking, so tests wake one and
 * then step. The class also tracks a single instance: the first root object registers and is kept
 * across loads, a later root one destroys itself, and a child does neither.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "framework/FrameworkTypes.h"
#include "framework/analytics/appsflyer/AppsFlyerManager.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/RuntimePlatform.h"
#include "support/Harness.h"

using platform::sdk::AttributionSdk;
using platform::sdk::RuntimePlatform;
using platform::sdk::ScopedPlatform;
using platform::sdk::SdkCall;
using Tavok::Appsflyer::AppsFlyerManager;
using Tavok::Appsflyer::Configs::AppsFlyerConfig;

namespace {

class AppsFlyerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tavok::RegisterFrameworkTypes();
        AttributionSdk::Reset();
        m_config = std::make_shared<AppsFlyerConfig>();
        // The two platforms get different values, so a mix-up of key or identifier shows in the
        // recorded arguments.
        m_config->SetKey(CrossPlatformKey("android-dev-key-1234", "ios-dev-key-5678"));
        m_config->SetAppId(AppsFlyerConfig::ApplicationId("com.tavok.deepline", "id1500000000"));
    }
    void TearDown() override { AttributionSdk::Reset(); }

    // A manager woken with the config already set (as a template instance would be).
    AppsFlyerManager* Spawn(const char* name, engine::Transform* parent = nullptr) {
        engine::SceneObject* o = h.scene().CreateObject(name, parent);
        // An inactive object does not wake its components, so SetConfig can run first;
        // SetActive(true) then wakes the manager with its config in place.
        o->SetActive(false);
        auto* m = o->AddComponent<AppsFlyerManager>();
        m->SetConfig(m_config);
        o->SetActive(true);
        return m;
    }

    support::Harness h;
    std::shared_ptr<AppsFlyerConfig> m_config;
};

std::vector<std::string> Operations() {
    std::vector<std::string> ops;
    for (const SdkCall& c : AttributionSdk::Calls()) ops.push_back(c.operation);
    return ops;
}

}  // namespace

TEST_F(AppsFlyerManagerTest, PassesTheRunningPlatformsKeyAndIdentifier) {
    // Only Android selects the Android key and the bundle name. The other platforms listed, editor
    // and Linux included, fall to the iOS pair.
    struct Case {
        RuntimePlatform platform;
        const char* key;
        const char* appId;
    };
    const Case cases[] = {
        {RuntimePlatform::Android, "android-dev-key-1234", "com.tavok.deepline"},
        {RuntimePlatform::IPhonePlayer, "ios-dev-key-5678", "id1500000000"},
        {RuntimePlatform::Editor, "ios-dev-key-5678", "id1500000000"},
        {RuntimePlatform::LinuxPlayer, "ios-dev-key-5678", "id1500000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::sdk::ToString(c.platform));
        support::Harness harness;
        // Each row starts with an empty call list and its own harness, so Calls()[0] below is the
        // InitSdk of this row.
        AttributionSdk::Reset();
        // Holds the platform until the end of the loop body, which covers the Step in which the
        // SDK is initialised.
        ScopedPlatform on(c.platform);
        engine::SceneObject* o = harness.scene().CreateObject("AppsFlyer");
        o->SetActive(false);
        auto* m = o->AddComponent<AppsFlyerManager>();
        m->SetConfig(m_config);
        o->SetActive(true);
        EXPECT_TRUE(AttributionSdk::Calls().empty()) << "started before its first frame";
        harness.Step();
        ASSERT_EQ(Operations(), (std::vector<std::string>{"InitSdk", "StartSdk"}));
        const SdkCall& init = AttributionSdk::Calls()[0];
        EXPECT_EQ(init.arguments, (std::vector<std::string>{c.key, c.appId}));
        // The manager passes itself as the object that receives the SDK's callbacks.
        EXPECT_EQ(init.callbackObject, m);
        EXPECT_FALSE(AttributionSdk::IsDebug());
    }
}

TEST_F(AppsFlyerManagerTest, DebugModeIsSwitchedOnFirstOnlyWhenConfigured) {
    m_config->SetIsDebugging(true);
    Spawn("AppsFlyer");
    h.Step();
    // SetIsDebug has to come before InitSdk. With debugging off the call is left out altogether
    // rather than made with "false", as the two-entry lists in the other tests show.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"SetIsDebug", "InitSdk", "StartSdk"}));
    EXPECT_EQ(AttributionSdk::Calls()[0].arguments, std::vector<std::string>{"true"});
}

TEST_F(AppsFlyerManagerTest, FirstRootInstanceIsKeptAndALaterOneDestroysItself) {
    AppsFlyerManager* first = Spawn("First");
    EXPECT_EQ(AppsFlyerManager::Instance(), first);
    EXPECT_TRUE(first->sceneObject().keptAcrossLoads());
    h.Step();
    // Forgets the calls of the first manager, so the empty list checked below speaks for the
    // second one alone.
    AttributionSdk::Reset();

    AppsFlyerManager* second = Spawn("Second");
    // The second manager marks itself destroyed while waking, before a frame passes. The scene is
    // searched for its object only after stepping.
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(AppsFlyerManager::Instance(), first);
    h.Step(3);
    EXPECT_TRUE(AttributionSdk::Calls().empty());
    EXPECT_EQ(h.scene().Find("Second"), nullptr);
}

TEST_F(AppsFlyerManagerTest, ChildInstanceStartsTheSdkButIsNotKept) {
    engine::SceneObject* parent = h.scene().CreateObject("Services");
    AppsFlyerManager* child = Spawn("Child", &parent->transform());
    // A child does not take the instance slot, so the root object spawned later still counts as
    // the first.
    EXPECT_EQ(AppsFlyerManager::Instance(), nullptr);
    EXPECT_FALSE(child->sceneObject().keptAcrossLoads());
    h.Step();
    EXPECT_EQ(Operations(), (std::vector<std::string>{"InitSdk", "StartSdk"}));
    // A root one afterwards is the first to register, so it is kept and starts too.
    AppsFlyerManager* root = Spawn("Root");
    EXPECT_EQ(AppsFlyerManager::Instance(), root);
}

TEST_F(AppsFlyerManagerTest, LogNeverShowsTheDeveloperKeyInTheClear) {
    ScopedPlatform on(RuntimePlatform::Android);
    Spawn("AppsFlyer");
    h.Step();
    EXPECT_FALSE(h.log().Contains("android-dev-key-1234"));
    // The key has 20 characters, so 16 are masked and the last four stay readable. The app
    // identifier is logged in full.
    EXPECT_TRUE(h.log().Contains("devKey ****************1234"));
    EXPECT_TRUE(h.log().Contains("appId com.tavok.deepline"));
}

TEST_F(AppsFlyerManagerTest, MissingConfigIsAnErrorAndStartsNothing) {
    engine::SceneObject* o = h.scene().CreateObject("AppsFlyer");
    // Added to an active object, so the manager wakes without a config. It must log exactly one
    // error and leave the SDK alone.
    o->AddComponent<AppsFlyerManager>();
    h.Step();
    EXPECT_TRUE(AttributionSdk::Calls().empty());
    ASSERT_EQ(h.log().texts(engine::LogLevel::Error).size(), 1u);
    EXPECT_TRUE(h.log().Contains("no Config is set"));
}

TEST_F(AppsFlyerManagerTest, TemplateOfTheGameReadsItsConfigFromTheSettingsAsset) {
    support::HarnessOptions options;
    // Loads the game's own assets instead of a config built by the fixture, which checks that the
    // template really refers to the settings asset.
    options.assetsDir = DEEPLINE_SOURCE_ASSETS;
    support::Harness game(options);
    auto tmpl = game.assets().LoadTemplate("Prefabs/Services/AppsFlyerManager");
    ASSERT_NE(tmpl, nullptr);
    engine::SceneObject* o = engine::Instantiate(*tmpl);
    auto* m = o->GetComponent<AppsFlyerManager>();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->Config(), nullptr);
    EXPECT_EQ(m->Config()->assetPath(), "Settings/AppsFlyerConfig");
    // Must be in place before the Step below, because InitSdk is called there with the values for
    // the running platform.
    ScopedPlatform on(RuntimePlatform::Android);
    game.Step();
    ASSERT_EQ(Operations(), (std::vector<std::string>{"InitSdk", "StartSdk"}));
    // Expected values are read from the loaded config, so editing the asset does not break this
    // test.
    EXPECT_EQ(AttributionSdk::Calls()[0].arguments[0], m->Config()->Key().AndroidKey());
    EXPECT_EQ(AttributionSdk::Calls()[0].arguments[1], m->Config()->AppId().BundleId());
}

// With five characters one is masked ("*2345"). A four-character secret is masked whole, since
// showing its last four would reveal all of it.
TEST(SdkMaskTest, HidesAllButTheLastFourCharacters) {
    EXPECT_EQ(platform::sdk::MaskSecret("abcdefgh1234"), "********1234");
    EXPECT_EQ(platform::sdk::MaskSecret("12345"), "*2345");
    EXPECT_EQ(platform::sdk::MaskSecret("1234"), "****");
    EXPECT_EQ(platform::sdk::MaskSecret(""), "");
}
