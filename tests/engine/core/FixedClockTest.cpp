// The race's clock: physics steps of 0.02 s with their own time, routines waited on inside a
// step resumed on that clock, the per-step hook, every pointer report kept for the frame, the
// scripted pointer and named random streams.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Routine.h"
#include "support/Harness.h"

namespace {

// Counts its physics steps and, in the first one, waits 0.75 s on the step clock.
class Stepper : public engine::Component {
public:
    void OnPhysicsStep() override {
        ++steps;
        stepTimes.push_back(engine::Time::time());
        if (!started) {
            started = true;
            StartRoutine(Wait());
        }
    }
    engine::Routine Wait() {
        waitedFrom = engine::Time::time();
        co_await engine::WaitSeconds{0.75f};
        resumedAt = engine::Time::time();
        resumedInStep = engine::Engine::Current()->inPhysicsStep();
    }
    int steps = 0;
    bool started = false;
    std::vector<double> stepTimes;
    double waitedFrom = NAN, resumedAt = NAN;
    bool resumedInStep = false;
};

struct ClockRun {
    int steps;
    double waitedFrom, resumedAt;
    bool resumedInStep;
};

ClockRun RunFor(float seconds, float dt, float jitter = 0) {
    support::Harness h;
    auto* s = h.scene().CreateObject("s")->AddComponent<Stepper>();
    double t = 0;
    int i = 0;
    while (t < seconds - 1e-6) {
        // A frame time that changes every frame (up to the largest the engine takes).
        float d = jitter > 0 ? dt * (1.0f + jitter * std::sin(static_cast<float>(i++) * 1.7f)) : dt;
        h.engine().Frame(d);
        t += d;
    }
    return {s->steps, s->waitedFrom, s->resumedAt, s->resumedInStep};
}

TEST(FixedClock, StepsAndRoutinesWaitedOnInAStepDoNotDependOnTheFrameTime) {
    ClockRun ref = RunFor(2.0f, 1.0f / 60.0f);
    EXPECT_EQ(ref.steps, 100);
    EXPECT_TRUE(ref.resumedInStep);
    EXPECT_NEAR(ref.resumedAt - ref.waitedFrom, 0.76, 1e-6) << "the first step at or after 0.75 s";
    for (float dt : {0.125f, 1.0f / 30.0f, 1.0f / 144.0f, 1.0f / 3.0f}) {
        ClockRun r = RunFor(2.0f, dt);
        SCOPED_TRACE(dt);
        EXPECT_NEAR(r.waitedFrom, ref.waitedFrom, 1e-9);
        EXPECT_NEAR(r.resumedAt, ref.resumedAt, 1e-9);
        EXPECT_TRUE(r.resumedInStep);
    }
    ClockRun j = RunFor(2.0f, 1.0f / 30.0f, 0.9f);
    EXPECT_NEAR(j.resumedAt, ref.resumedAt, 1e-9);
}

TEST(FixedClock, TimeInsideAStepIsTheStepsOwnAndTheHookRunsFirst) {
    support::Harness h;
    auto* s = h.scene().CreateObject("s")->AddComponent<Stepper>();
    std::vector<double> hookTimes;
    h.engine().onFixedStep = [&] { hookTimes.push_back(h.engine().time()); };
    h.engine().Frame(0.125f);  // six steps in one frame
    ASSERT_EQ(s->steps, 6);
    ASSERT_EQ(hookTimes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(s->stepTimes[static_cast<size_t>(i)], 0.02 * (i + 1), 1e-6);
        EXPECT_NEAR(hookTimes[static_cast<size_t>(i)], 0.02 * (i + 1), 1e-6);
    }
    EXPECT_NEAR(h.engine().time(), 0.125, 1e-6) << "outside a step: the frame's time";
    EXPECT_EQ(h.engine().fixedStepCount(), 6u);
}

TEST(FixedClock, AFrameAsLongAsTheLargestRunsAllItsSteps) {
    support::Harness h;
    for (int i = 0; i < 30; ++i) h.engine().Frame(1.0f);  // clamped to 1/3 s
    EXPECT_NEAR(h.engine().fixedTime(), h.engine().frameTime(), 0.02 + 1e-6) << "no steps dropped";
}

TEST(PointerEvents, EveryReportWhileHeldAndTheReleaseAreKeptInOrderForTheFrame) {
    support::Harness h;
    engine::InputState& in = h.engine().input();
    in.SetRawPointer({5, 5}, false);  // hovering: not kept
    in.SetRawPointer({10, 10}, true);
    in.SetRawPointer({10, 10}, true);  // a repeat: not kept
    in.SetRawPointer({20, 10}, true);
    in.SetRawPointer({20, 10}, false);
    const auto& e = in.pointerEvents();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].position, engine::Vec2(10, 10));
    EXPECT_TRUE(e[1].held);
    EXPECT_FALSE(e[2].held);
    EXPECT_LT(e[0].seq, e[1].seq);
    EXPECT_LT(e[1].seq, e[2].seq);
    h.Step();
    EXPECT_TRUE(in.pointerEvents().empty()) << "emptied at the end of the frame";
}

TEST(PointerEvents, AScriptedPointerIsNotMovedByTheDevice) {
    support::Harness h;
    engine::InputState& in = h.engine().input();
    in.SetScripted(true);
    in.ScriptPointer({100, 100}, true);
    in.SetRawPointer({300, 300}, false);  // a window's real cursor, released
    h.Step();
    EXPECT_TRUE(in.held());
    EXPECT_EQ(in.position(), engine::Vec2(100, 100));
    ASSERT_EQ(in.pointerEvents().size(), 0u);
}

TEST(RandomStreams, NamedStreamsAreTheirOwnAndFollowTheSeed) {
    support::Harness h;
    engine::Engine& e = h.engine();
    e.Reseed(7);
    engine::RandomStream bot = e.MakeStream("bot", 3);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(bot.Range(0, 1000));
    // Draws elsewhere (the default stream, another named one) do not move a stream.
    e.Reseed(7);
    for (int i = 0; i < 50; ++i) {
        engine::Random::Range(0, 10);
        engine::Random::Stream("shatter").Range(0, 10);
    }
    engine::RandomStream again = e.MakeStream("bot", 3);
    std::vector<int> b;
    for (int i = 0; i < 20; ++i) b.push_back(again.Range(0, 1000));
    EXPECT_EQ(a, b);
    // Another level, another name or another seed gives another stream.
    engine::RandomStream level4 = e.MakeStream("bot", 4), other = e.MakeStream("fx", 3);
    std::vector<int> c, d;
    for (int i = 0; i < 20; ++i) {
        c.push_back(level4.Range(0, 1000));
        d.push_back(other.Range(0, 1000));
    }
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    e.Reseed(8);
    engine::RandomStream seed8 = e.MakeStream("bot", 3);
    std::vector<int> f;
    for (int i = 0; i < 20; ++i) f.push_back(seed8.Range(0, 1000));
    EXPECT_NE(a, f);
    EXPECT_EQ(engine::RandomStream::DeriveSeed(7, "bot", 3), engine::RandomStream::DeriveSeed(7, "bot", 3));
}

}  // namespace
