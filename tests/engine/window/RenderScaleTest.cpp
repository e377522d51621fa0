#include <gtest/gtest.h>

#include <vector>

#include "engine/window/RenderScale.h"

using engine::RenderScale;

namespace {

// Runs `seconds` of frames of `frame` seconds each; the densities the scale changed to.
std::vector<double> RunFrames(RenderScale& s, double frame, double seconds) {
    std::vector<double> changes;
    for (double t = 0; t < seconds - 1e-9; t += frame)
        if (s.Frame(frame)) changes.push_back(s.density());
    return changes;
}

}  // namespace

// A phone whose GPU cannot fill its screen: long frames step the scene down to 1.5 device pixels
// per CSS pixel and no further; frames on time bring it back up, a step every two seconds.
TEST(RenderScale, LongFramesStepDownToTheFloorAndFramesOnTimeBackUp) {
    struct Case {
        double ratio;
        std::vector<double> down;  // the densities met on the way down
    };
    const Case cases[] = {
        {3.0, {2.5, 2.0, 1.5}}, {2.0, {1.5}}, {2.75, {2.25, 1.75, 1.5}}, {1.5, {}}, {1.0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        RenderScale s(c.ratio);
        EXPECT_EQ(s.scale(), 1.0f);
        EXPECT_EQ(RunFrames(s, 1.0 / 30, 10.0), c.down);
        EXPECT_NEAR(s.density(), std::min(c.ratio, 1.5), 1e-9);
        EXPECT_NEAR(s.scale(), std::min(c.ratio, 1.5) / c.ratio, 1e-6);
        // Each step down takes half a second of long frames.
        RenderScale timed(c.ratio);
        EXPECT_TRUE(RunFrames(timed, 1.0 / 30, 0.45).empty());
        // Back up on a GPU that has room now: one step per two seconds on time, to the full screen.
        std::vector<double> up = RunFrames(s, 1.0 / 60, 1.9);
        EXPECT_TRUE(up.empty());
        up = RunFrames(s, 1.0 / 60, 2.0 * c.down.size() + 0.1);
        std::vector<double> want(c.down.rbegin(), c.down.rend());
        if (!want.empty()) {
            want.erase(want.begin());
            want.push_back(c.ratio);
        }
        EXPECT_EQ(up, want);
        EXPECT_EQ(s.scale(), 1.0f);
    }
}

// Frames a little over the display's rate, a pause and a single hitch change nothing.
TEST(RenderScale, NearlyOnTimeFramesPausesAndHitchesKeepTheScale) {
    RenderScale s(3.0);
    EXPECT_TRUE(RunFrames(s, 1.0 / 55, 10.0).empty());
    EXPECT_FALSE(s.Frame(5.0));  // a hidden page comes back
    EXPECT_FALSE(s.Frame(0.2));  // one long frame among short ones
    EXPECT_TRUE(RunFrames(s, 1.0 / 60, 2.0).empty());
    EXPECT_FALSE(s.Frame(0.0));
    EXPECT_FALSE(s.Frame(-1.0));
    EXPECT_EQ(s.scale(), 1.0f);
}

// A GPU that keeps up at one size and not the next: each raise that runs long at once waits
// twice as long before the next, so the scene does not flicker between the two sizes.
TEST(RenderScale, ARaiseThatRunsLongAgainWaitsLongerBeforeTheNext) {
    RenderScale s(2.0);
    ASSERT_EQ(RunFrames(s, 1.0 / 30, 1.0), std::vector<double>{1.5});
    double wait = RenderScale::kRaiseAfter;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // On time at 1.5: raised after `wait` seconds, not before.
        EXPECT_TRUE(RunFrames(s, 1.0 / 60, wait - 0.3).empty());
        EXPECT_EQ(RunFrames(s, 1.0 / 60, 0.6), std::vector<double>{2.0});
        // Long frames at 2.0: down again.
        EXPECT_EQ(RunFrames(s, 1.0 / 30, 0.8), std::vector<double>{1.5});
        wait = std::min(wait * 2, RenderScale::kMaxRaiseWait);
    }
    // After a long while on time at full size, a drop is not counted against the next raise.
    RenderScale fresh(2.0);
    ASSERT_EQ(RunFrames(fresh, 1.0 / 30, 1.0), std::vector<double>{1.5});
    ASSERT_EQ(RunFrames(fresh, 1.0 / 60, 2.1), std::vector<double>{2.0});
    EXPECT_TRUE(RunFrames(fresh, 1.0 / 60, 10.0).empty());
    EXPECT_EQ(RunFrames(fresh, 1.0 / 30, 0.8), std::vector<double>{1.5});
    EXPECT_EQ(RunFrames(fresh, 1.0 / 60, 2.5), std::vector<double>{2.0});  // (not 4 s)
    // A new screen starts at its full size.
    fresh.Reset(3.0);
    EXPECT_EQ(fresh.density(), 3.0);
}
