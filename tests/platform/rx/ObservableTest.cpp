/*
 * Checks the push streams on their own and then the timers, which run on the frame loop of a
 * Harness that each timer test creates. Game time advances only when a test steps frames, so a due
 * time can be checked by counting them.
 */
#include <gtest/gtest.h>

#include "platform/rx/Observable.h"
#include "platform/rx/TimerScheduler.h"
#include "support/Harness.h"

using namespace platform::rx;

TEST(ObservableTest, ReturnDeliversOnSubscribeThenCompletes) {
    auto s = Observable::Return(true);
    std::vector<std::string> seen;
    for (int i = 0; i < 2; ++i)  // every subscriber gets the value
        s->Subscribe([&](const bool& v) { seen.push_back(v ? "true" : "false"); },
                     [&] { seen.push_back("done"); });
    EXPECT_EQ(seen, (std::vector<std::string>{"true", "done", "true", "done"}));
}

TEST(ObservableTest, ReactivePropertyGivesCurrentValueThenChangesUntilDisposed) {
    ReactiveProperty<int> p(3);
    std::vector<int> seen;
    auto h = p.Subscribe([&](const int& v) { seen.push_back(v); });
    p.SetValue(3);  // unchanged: no notification
    p.SetValue(4);
    h->Dispose();
    h->Dispose();  // twice is harmless
    p.SetValue(5);
    EXPECT_EQ(seen, (std::vector<int>{3, 4}));
    EXPECT_EQ(p.observerCount(), 0u);
}

TEST(ObservableTest, SubjectObserverDisposedDuringNotificationIsNotCalledAgain) {
    Subject<int> s;
    std::vector<int> a, b;
    // Captured by reference while still empty. It is assigned before the first OnNext, so the
    // handler never disposes an empty handle.
    DisposableHandle hb;
    auto ha = s.Subscribe([&](const int& v) {
        a.push_back(v);
        hb->Dispose();
    });
    hb = s.Subscribe([&](const int& v) { b.push_back(v); });
    // The first observer runs first and disposes the second before its turn, so b misses even this
    // value.
    s.OnNext(1);
    s.OnNext(2);
    EXPECT_EQ(a, (std::vector<int>{1, 2}));
    EXPECT_TRUE(b.empty());
    bool completed = false;
    s.OnCompleted();
    s.Subscribe([](const int&) {}, [&] { completed = true; });  // late subscriber: completes at once
    EXPECT_TRUE(completed);
}

TEST(TimerTest, EndsOnceAfterItsGameTimeOnTheFrameLoop) {
    support::Harness h;  // dt 1/60
    int ends = 0, completions = 0;
    auto handle = Observable::Timer(0.5f)->Subscribe([&](const Unit&) { ++ends; }, [&] { ++completions; });
    // 29 frames are about 0.483 s and 31 about 0.517 s. Frame 30 would land on 0.5 s itself, where
    // rounding could decide.
    h.Step(29);
    EXPECT_EQ(ends, 0);
    h.Step(2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(completions, 1);
    h.Step(60);
    EXPECT_EQ(ends, 1);
}

TEST(TimerTest, DisposedTimerNeverEnds) {
    support::Harness h;
    int ends = 0;
    auto handle = Observable::Timer(0.1f)->Subscribe([&](const Unit&) { ++ends; });
    handle->Dispose();
    h.Step(30);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(TimerScheduler::Current()->pending(), 0u);
}

TEST(TimerTest, TimeScaleZeroHoldsTimersAndTheySurviveSceneClear) {
    support::Harness h;
    int ends = 0;
    // The returned handle is dropped at once, which does not cancel the timer.
    Observable::Timer(0.2f)->Subscribe([&](const Unit&) { ++ends; });
    h.engine().SetTimeScale(0);
    h.Step(120);
    EXPECT_EQ(ends, 0);
    h.scene().Clear();  // what a scene load does to the old scene
    h.engine().SetTimeScale(1);
    // 13 frames are about 0.217 s, just past the 0.2 s that the 120 frames at scale zero did not
    // use up.
    h.Step(13);
    EXPECT_EQ(ends, 1);
}

TEST(TimerTest, TimersEndInDueOrderAndAZeroTimerStartedInsideWaitsAFrame) {
    support::Harness h;
    std::vector<std::string> order;
    Observable::Timer(0.3f)->Subscribe([&](const Unit&) { order.push_back("long"); });
    Observable::Timer(0.1f)->Subscribe([&](const Unit&) {
        order.push_back("short");
        Observable::Timer(0)->Subscribe([&](const Unit&) { order.push_back("zero"); });
    });
    h.StepWithDt(0.5f);  // clamped to 1/3 s: both are due in the same frame
    // The longer timer was started first, so the order follows the due time and not the
    // subscription.
    EXPECT_EQ(order, (std::vector<std::string>{"short", "long"}));
    h.Step();
    EXPECT_EQ(order.back(), "zero");
}
