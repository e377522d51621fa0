/*
 * Follows the calls a component makes on the social SDK: Init in its first frame, then, once that
 * completes, IsInitialized and, if it holds, ActivateApp. SocialSdk is static, so it is reset
 * around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "framework/FrameworkTypes.h"
#include "framework/analytics/facebook/FBInit.h"
#include "platform/sdk/SocialSdk.h"
#include "support/Harness.h"

using platform::sdk::SocialSdk;

namespace {

class FBInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tavok::RegisterFrameworkTypes();
        SocialSdk::Reset();
    }
    void TearDown() override { SocialSdk::Reset(); }
    std::vector<std::string> Operations() const {
        std::vector<std::string> ops;
        for (auto& c : SocialSdk::Calls()) ops.push_back(c.operation);
        return ops;
    }
    support::Harness h;
};

}  // namespace

TEST_F(FBInitTest, InitialisesBeforeTheFirstFrameAndReportsActivation) {
    h.scene().CreateObject("FB")->AddComponent<FBInit>();
    // Adding the component calls nothing yet. Init comes with the first Step, and the further
    // steps do not repeat it.
    EXPECT_TRUE(SocialSdk::Calls().empty());
    h.Step(3);
    EXPECT_EQ(Operations(), (std::vector<std::string>{"Init", "IsInitialized", "ActivateApp"}));
    EXPECT_EQ(SocialSdk::Calls()[0].arguments, (std::vector<std::string>{"onInitComplete", "none", "none"}));
    EXPECT_EQ(SocialSdk::activations(), 1);
    EXPECT_FALSE(h.log().Contains("Failed to Initialize the Facebook SDK"));
}

TEST_F(FBInitTest, FailedInitialisationIsOnlyLogged) {
    SocialSdk::SetInitSucceeds(false);
    h.scene().CreateObject("FB")->AddComponent<FBInit>();
    h.Step(2);
    // ActivateApp is missing because IsInitialized reported false; the failure ends in one log
    // line.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"Init", "IsInitialized"}));
    EXPECT_EQ(SocialSdk::activations(), 0);
    EXPECT_EQ(h.log().Count("Failed to Initialize the Facebook SDK"), 1u);
}

TEST_F(FBInitTest, LateCompletionStillReportsActivationAfterTheObjectIsGone) {
    // Keeps Init pending until CompletePendingInit, which leaves time to destroy the object in
    // between.
    SocialSdk::SetHoldCompletion(true);
    engine::SceneObject* o = h.scene().CreateObject("FB");
    o->AddComponent<FBInit>();
    h.Step();
    engine::Destroy(o);
    h.Step();
    EXPECT_EQ(SocialSdk::activations(), 0);
    // The completion runs after the component is gone, so it must not depend on the component's
    // members.
    ASSERT_TRUE(SocialSdk::CompletePendingInit());
    EXPECT_EQ(SocialSdk::activations(), 1);
}

TEST_F(FBInitTest, EachSceneStartStartsTheSdkAgain) {
    h.scene().CreateObject("FB1")->AddComponent<FBInit>();
    h.Step();
    h.scene().CreateObject("FB2")->AddComponent<FBInit>();
    h.Step();
    // The component does not check whether the SDK was already started, so two objects give two
    // activations.
    EXPECT_EQ(SocialSdk::activations(), 2);
}
