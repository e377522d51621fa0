// The frame-rate label: its text and place, and the frame counting with scripted frame times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Gui.h"
#include "game/GameTypes.h"
#include "game/debug/FPSCounter.h"
#include "support/Harness.h"

namespace {

class FPSCounterTest : public testing::Test {
protected:
    FPSCounterTest() : h(Options()) { h.scene().CreateObject("FPS")->AddComponent<FPSCounter>(); }
    static support::HarnessOptions Options() {
        RegisterGameTypes();
        return {};
    }

    // True when this frame's 2D list holds exactly the label "FPS: <shown>": white bold
    // size-32 text in the rectangle 10, 10, 100 x 34 from the top-left.
    testing::AssertionResult Shows(int shown) {
        engine::DrawList2D expected;
        engine::LabelStyle style;
        style.color = engine::Color(1, 1, 1, 1);
        style.fontSize = 32;
        style.bold = true;
        engine::Gui::Label(expected, {10, 10, 100, 34}, "FPS: " + std::to_string(shown), style);
        const auto& got = h.engine().drawList2D().quads();
        const auto& want = expected.quads();
        if (want.empty()) return testing::AssertionFailure() << "no font";
        if (got.size() != want.size())
            return testing::AssertionFailure()
                   << got.size() << " glyphs drawn, " << want.size() << " expected";
        for (size_t i = 0; i < got.size(); ++i) {
            const engine::Quad2D &a = got[i], &b = want[i];
            if (a.min != b.min || a.max != b.max || a.uvMin != b.uvMin || a.uvMax != b.uvMax ||
                !(a.color == b.color) || a.texture != b.texture || !a.alphaFromRed)
                return testing::AssertionFailure()
                       << "glyph " << i << " differs from \"FPS: " << shown << "\"";
        }
        return testing::AssertionSuccess();
    }

    support::Harness h;
};

}  // namespace

TEST_F(FPSCounterTest, ReadsZeroDuringTheFirstSecond) {
    h.StepWithDt(1.0f / 60.0f);
    EXPECT_TRUE(Shows(0));
    h.StepWithDt(1.0f / 60.0f, 57);
    EXPECT_TRUE(Shows(0));
}

TEST_F(FPSCounterTest, LabelSitsTenPixelsFromTheTopLeftOfAnyScreen) {
    h.Step();
    const auto& quads = h.engine().drawList2D().quads();
    ASSERT_EQ(quads.size(), 5u);  // "FPS: 0": the blank draws no glyph
    const float top = static_cast<float>(h.engine().screenHeight()) - 10;
    for (const engine::Quad2D& q : quads) {
        EXPECT_GE(q.min.x, 10.0f);
        EXPECT_LE(q.max.y, top);
        EXPECT_GE(q.min.y, top - 34);
        EXPECT_EQ(q.color, engine::Color(1, 1, 1, 1));
    }
}

TEST_F(FPSCounterTest, SteadySixtyFramesASecond) {
    std::vector<int> changes;  // frames on which the shown value changed
    int last = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        h.StepWithDt(1.0f / 60.0f);
        int shown = Shows(60) ? 60 : Shows(61) ? 61 : Shows(0) ? 0 : -1;
        ASSERT_NE(shown, -1) << "frame " << frame;
        if (shown != last) changes.push_back(frame);
        last = shown;
    }
    EXPECT_NE(last, 0);
    // 0 until the first full second, then one value held (the float sums of each interval
    // are the same).
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_GE(changes[0], 60);
    EXPECT_LE(changes[0], 61);
}

// Frame times that add up exactly in float: the shown value is the frame count of an
// interval of at least one second; the time past the second is dropped, not carried.
struct IntervalCase {
    float dt;
    int frames;
    int shown;
};

class FPSCounterIntervals : public FPSCounterTest, public testing::WithParamInterface<IntervalCase> {};

TEST_P(FPSCounterIntervals, ShowsTheFrameCountOfTheLastInterval) {
    const IntervalCase& c = GetParam();
    h.StepWithDt(c.dt, c.frames);
    EXPECT_TRUE(Shows(c.shown)) << "dt " << c.dt << " after " << c.frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(
    FrameTimes, FPSCounterIntervals,
    testing::Values(IntervalCase{0.25f, 3, 0},  // 0.75 s: no interval ended yet
                    IntervalCase{0.25f, 4, 4},  // exactly 1 s ends the interval
                    IntervalCase{0.125f, 8, 8}, IntervalCase{0.125f, 15, 8},
                    IntervalCase{0.3125f, 4, 4},  // 1.25 s: the extra quarter is dropped...
                    IntervalCase{0.3125f, 7, 4},  // ...so 3 more frames (0.9375 s) end nothing
                    IntervalCase{0.3125f, 8, 4}, IntervalCase{0.0625f, 16, 16}),
    [](const auto& info) {
        return "dt" + std::to_string(static_cast<int>(info.param.dt * 10000)) + "_frames" +
               std::to_string(info.param.frames);
    });

TEST_F(FPSCounterTest, UnevenFramesCountFramesNotRate) {
    // Ten short frames and three long ones: 13 frames in 1.1 s show 13, not a rate of 11.8.
    h.StepWithDt(0.01f, 10);
    h.StepWithDt(1.0f / 3.0f);
    h.StepWithDt(1.0f / 3.0f);
    EXPECT_TRUE(Shows(0));
    h.StepWithDt(1.0f / 3.0f);
    EXPECT_TRUE(Shows(13));
}

TEST_F(FPSCounterTest, KeepsItsValueWhileTimeIsStopped) {
    h.StepWithDt(0.25f, 4);
    ASSERT_TRUE(Shows(4));
    h.engine().SetTimeScale(0);
    h.StepWithDt(0.25f, 50);
    EXPECT_TRUE(Shows(4));
}

TEST_F(FPSCounterTest, TimeScaleScalesTheInterval) {
    h.engine().SetTimeScale(0.5f);
    h.StepWithDt(0.25f, 7);  // 0.875 s of game time
    EXPECT_TRUE(Shows(0));
    h.StepWithDt(0.25f);
    EXPECT_TRUE(Shows(8));
}
