// Waiting routines: first step inside StartRoutine, scaled waits, and when they are dropped.
#include <gtest/gtest.h>

#include "engine/core/Routine.h"
#include "support/Harness.h"

using engine::NextFrame;
using engine::Routine;
using engine::WaitSeconds;

namespace {

// Routines are started on a component, so the tests need one that does nothing itself.
class Host : public engine::Component {};

struct Trace {
    std::vector<std::string> steps;
};

// The trace is held by reference across the waits, so it must outlive the routine; `seconds` is
// copied into the coroutine's frame.
Routine Steps(Trace& t, float seconds) {
    t.steps.push_back("begin");
    co_await WaitSeconds{seconds};
    t.steps.push_back("after wait");
    co_await NextFrame{};
    t.steps.push_back("end");
}

class Routines : public ::testing::Test {
protected:
    Host* MakeHost() { return h.scene().CreateObject("host")->AddComponent<Host>(); }
    support::Harness h;  // dt 1/60
    Trace t;
};

TEST_F(Routines, BodyRunsToTheFirstWaitInsideStartRoutine) {
    Host* host = MakeHost();
    host->StartRoutine(Steps(t, 0.5f));
    EXPECT_EQ(t.steps, std::vector<std::string>{"begin"});
    EXPECT_EQ(h.scene().routineCount(), 1u);
}

TEST_F(Routines, WaitSecondsEndsAfterThatMuchScaledTime) {
    Host* host = MakeHost();
    h.Step();
    host->StartRoutine(Steps(t, 0.5f));
    // Four steps give 0.4 s, short of the 0.5 s wait, and the fifth ends it. NextFrame then takes
    // one more step, so "after wait" and "end" never fall in the same frame.
    h.StepWithDt(0.1f, 4);
    EXPECT_EQ(t.steps.size(), 1u);
    h.StepWithDt(0.1f, 1);
    EXPECT_EQ(t.steps.back(), "after wait");
    h.StepWithDt(0.1f, 1);
    EXPECT_EQ(t.steps.back(), "end");
    EXPECT_EQ(h.scene().routineCount(), 0u);

    // At half speed 0.5 s of game time take 1 s of real time.
    t.steps.clear();
    engine::Time::SetTimeScale(0.5f);
    host->StartRoutine(Steps(t, 0.5f));
    // Each step now counts as 0.05 s: nine make 0.45 s and the tenth completes the wait.
    h.StepWithDt(0.1f, 9);
    EXPECT_EQ(t.steps.size(), 1u);
    h.StepWithDt(0.1f, 1);
    EXPECT_EQ(t.steps.back(), "after wait");
}

TEST_F(Routines, TimeScaleZeroNeverEndsAWaitButNextFrameStillComes) {
    Host* host = MakeHost();
    engine::Time::SetTimeScale(0.0f);
    host->StartRoutine(Steps(t, 0.01f));
    Trace frames;
    // The trace is passed as a parameter, not captured. Captures live in the lambda object, a
    // temporary that is gone after this statement, while the routine goes on and would read them
    // from dead memory.
    host->StartRoutine([](Trace& tr) -> Routine {
        co_await NextFrame{};
        tr.steps.push_back("next");
    }(frames));
    h.Step(600);
    EXPECT_EQ(t.steps, std::vector<std::string>{"begin"});
    EXPECT_EQ(frames.steps, std::vector<std::string>{"next"});
    engine::Time::SetTimeScale(1.0f);
    // A single frame of 1/60 s, about 0.017 s, is longer than the 0.01 s wait, so it ends at once
    // when time runs again.
    h.Step();
    EXPECT_EQ(t.steps.back(), "after wait");
}

TEST_F(Routines, DroppedWhenTheObjectIsSwitchedOffOrDestroyed) {
    struct Case {
        const char* name;
        std::function<void(support::Harness&, Host*)> act;
    };
    std::vector<Case> cases = {
        {"object switched off", [](support::Harness&, Host* c) { c->sceneObject().SetActive(false); }},
        {"parent switched off",
         [](support::Harness&, Host* c) { c->sceneObject().parentObject()->SetActive(false); }},
        {"object destroyed", [](support::Harness&, Host* c) { engine::Destroy(&c->sceneObject()); }},
        {"object destroyed now", [](support::Harness&, Host* c) { engine::DestroyNow(&c->sceneObject()); }},
        {"component destroyed", [](support::Harness&, Host* c) { engine::Destroy(c); }},
    };
    for (auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        Trace tr;
        engine::SceneObject* parent = h.scene().CreateObject("parent");
        // The host sits under a parent so that one case can switch it off from above without
        // touching its own flag.
        Host* host = h.scene().CreateObject("host", &parent->transform())->AddComponent<Host>();
        host->StartRoutine(Steps(tr, 0.05f));
        engine::Ref<Host> alive(host);
        cs.act(h, host);
        // The wait of 0.05 s is about three frames, so in 30 frames a routine that was not dropped
        // would have finished and left more than "begin".
        h.Step(30);
        if (alive) {  // switched off: switching back on does not bring the routine back
            host->sceneObject().SetActive(true);
            parent->SetActive(true);
            h.Step(30);
        }
        EXPECT_EQ(tr.steps, std::vector<std::string>{"begin"});
        EXPECT_EQ(h.scene().routineCount(), 0u);
        // The fixture's scene is shared by all cases, so each one removes its objects before the
        // next counts routines.
        engine::DestroyNow(parent);
        h.Step();
    }
}

TEST_F(Routines, KeepsRunningWhenOnlyTheComponentIsDisabled) {
    Host* host = MakeHost();
    host->StartRoutine(Steps(t, 0.05f));
    // Routines follow the active state of the object, not the enabled flag of the component that
    // started them.
    host->SetEnabled(false);
    h.Step(10);
    EXPECT_EQ(t.steps.back(), "end");
}

TEST_F(Routines, RoutineThatSwitchesItsOwnObjectOffRunsNoFurtherStep) {
    Host* host = MakeHost();
    host->StartRoutine([](Host* self, Trace& tr) -> Routine {
        co_await NextFrame{};
        tr.steps.push_back("off");
        // The routine is dropped while its own body is running. The body goes on to its next wait
        // and is never resumed from there, not even after the object is switched on again.
        self->sceneObject().SetActive(false);
        co_await NextFrame{};
        tr.steps.push_back("never");
    }(host, t));
    h.Step(5);
    host->sceneObject().SetActive(true);
    h.Step(5);
    EXPECT_EQ(t.steps, std::vector<std::string>{"off"});
    EXPECT_EQ(h.scene().routineCount(), 0u);
}

TEST_F(Routines, StartRoutineOnAnInactiveObjectDoesNothing) {
    Host* host = MakeHost();
    host->sceneObject().SetActive(false);
    // The returned id tests false. Calling Steps only creates the routine; its body first runs
    // inside StartRoutine, so a refused start leaves the trace without "begin".
    EXPECT_FALSE(host->StartRoutine(Steps(t, 0.1f)));
    EXPECT_TRUE(t.steps.empty());
}

TEST_F(Routines, StopRoutineAndNestedStarts) {
    Host* host = MakeHost();
    engine::RoutineId id = host->StartRoutine(Steps(t, 0.1f));
    Trace inner;
    host->StartRoutine([](Host* self, Trace& tr, engine::RoutineId victim) -> Routine {
        // The victim is in its 0.1 s wait, so it has logged "begin" and nothing after that.
        self->StopRoutine(victim);
        self->StartRoutine([](Trace& x) -> Routine {
            x.steps.push_back("inner");
            co_await NextFrame{};
            x.steps.push_back("inner 2");
        }(tr));
        // The body has no wait of its own, and this statement is what makes the lambda a
        // coroutine. The routine ends here, but the nested one it started lives on.
        co_return;
    }(host, inner, id));
    h.Step(20);
    EXPECT_EQ(t.steps, std::vector<std::string>{"begin"});
    EXPECT_EQ(inner.steps, (std::vector<std::string>{"inner", "inner 2"}));
}

TEST_F(Routines, RoutineThatThrowsIsDroppedWithTheErrorLogged) {
    Host* host = MakeHost();
    host->StartRoutine([]() -> Routine {
        // Waiting first moves the throw out of StartRoutine and into a frame step, where the scene
        // has to catch it.
        co_await NextFrame{};
        throw std::runtime_error("broken step");
    }());
    h.Step(3);
    EXPECT_TRUE(h.log().Contains("broken step"));
    EXPECT_EQ(h.scene().routineCount(), 0u);
}

// A component that starts a routine from OnDisable (while it is being destroyed alone).
class StartsOnDisable : public engine::Component {
public:
    Trace* trace = nullptr;
    // Only the component is being destroyed and its object is still active, so the start is not
    // refused as on an inactive object. The routine must go with its component instead.
    void OnDisable() override {
        StartRoutine([](Trace* t) -> Routine {
            co_await NextFrame{};
            t->steps.push_back("ran after destroy");
        }(trace));
    }
};

TEST_F(Routines, RoutineStartedWhileAComponentIsDestroyedNeverRuns) {
    auto* c = h.scene().CreateObject("o")->AddComponent<StartsOnDisable>();
    c->trace = &t;
    h.scene().DestroyNow(c);
    h.Step(3);
    EXPECT_TRUE(t.steps.empty());
    EXPECT_EQ(h.scene().routineCount(), 0u);
}

}  // namespace
