/*
 * Checks a component that polls screen size and orientation and announces changes through static
 * events. The last known values belong to the class, so several watchers together report a change
 * once. The fixture's handlers write into one list, which shows the order of the announcements.
 */
#include <gtest/gtest.h>

#include "framework/FrameworkTypes.h"
#include "framework/core/DeviceChange.h"
#include "support/Harness.h"

using engine::DeviceOrientation;

namespace {

class DeviceChangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tavok::RegisterFrameworkTypes(); }
    void SetUp() override {
        DeviceChange::ResetClassState();
        DeviceChange::OnResolutionChange.Add([this](engine::Vec2 r) {
            events.push_back("resolution " + std::to_string(int(r.x)) + "x" + std::to_string(int(r.y)));
        });
        DeviceChange::OnOrientationChange.Add(
            [this](DeviceOrientation o) { events.push_back("orientation " + std::to_string(int(o))); });
    }
    // The handlers capture this fixture while the events are static, so the class state is reset
    // before the fixture goes away.
    void TearDown() override { DeviceChange::ResetClassState(); }
    engine::SceneObject* Watcher() {
        auto* o = h.scene().CreateObject("Watcher");
        o->AddComponent<DeviceChange>();
        return o;
    }
    // Starts with a portrait size, so that 1920x1080 counts as a change later.
    support::Harness h{[] {
        support::HarnessOptions o;
        o.width = 1080;
        o.height = 1920;
        return o;
    }()};
    std::vector<std::string> events;
};

TEST_F(DeviceChangeTest, RotationAnnouncesResolutionThenOrientationOnce) {
    Watcher();
    Watcher();  // two watchers share the last known values
    h.StepSeconds(3);
    // The starting values are recorded silently; only a later difference is announced.
    EXPECT_TRUE(events.empty());
    h.engine().SetScreenSize(1920, 1080);
    h.engine().SetOrientation(DeviceOrientation::LandscapeLeft);
    h.StepSeconds(0.6f);
    EXPECT_EQ(events, (std::vector<std::string>{"resolution 1920x1080", "orientation 3"}));
    // Gives the second watcher time for more checks: it must find the shared values already
    // updated and stay quiet.
    h.StepSeconds(2);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(DeviceChangeTest, LyingFlatIsIgnored) {
    Watcher();
    h.Step();
    h.engine().SetOrientation(DeviceOrientation::FaceUp);
    h.StepSeconds(1);
    // FaceUp is neither announced nor stored, so Portrait still equals the last known value. After
    // FaceDown, PortraitUpsideDown (2) does differ and is announced.
    h.engine().SetOrientation(DeviceOrientation::Portrait);  // back as it was: nothing to say
    h.StepSeconds(1);
    EXPECT_TRUE(events.empty());
    h.engine().SetOrientation(DeviceOrientation::FaceDown);
    h.StepSeconds(1);
    h.engine().SetOrientation(DeviceOrientation::PortraitUpsideDown);
    h.StepSeconds(1);
    EXPECT_EQ(events, (std::vector<std::string>{"orientation 2"}));
}

TEST_F(DeviceChangeTest, TimeScaleZeroStopsTheChecks) {
    Watcher();
    h.Step();
    h.engine().SetTimeScale(0);
    h.engine().SetScreenSize(800, 600);
    // Frames go on, but scaled time stands still, so no check comes due. The size change is not
    // lost: it is found within 0.6 s once the scale is back at 1.
    h.StepSeconds(5);
    EXPECT_TRUE(events.empty());
    h.engine().SetTimeScale(1);
    h.StepSeconds(0.6f);
    EXPECT_EQ(events.front(), "resolution 800x600");
}

// The stop is class-wide, not per component: a watcher created after the destruction stops as
// well, so the later size change goes unreported.
TEST_F(DeviceChangeTest, DestroyingAnyWatcherStopsAllForGood) {
    auto* first = Watcher();
    h.Step();
    engine::Destroy(first);
    h.Step();
    Watcher();  // records its starting values and ends at its first check
    h.Step();
    h.engine().SetScreenSize(700, 700);
    h.StepSeconds(2);
    EXPECT_TRUE(events.empty());
}

}  // namespace
