/*
 * Keeps each timer as an absolute due time on the engine's clock, and Tick runs the callbacks
 * whose time has come. Observable::Timer builds on this: each Subscribe schedules a timer of its
 * own with the current engine's scheduler, and the returned handle cancels it.
 */
#include "platform/rx/TimerScheduler.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/rx/Observable.h"

namespace platform::rx {

TimerScheduler::TimerScheduler(engine::Scene& scene) : m_scene(scene) {}

TimerScheduler* TimerScheduler::Current() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->scene().System<TimerScheduler>() : nullptr;
}

uint64_t TimerScheduler::Schedule(float seconds, std::function<void()> onDue) {
    // A negative or NaN length fails the comparison and counts as 0.
    double len = seconds > 0 ? static_cast<double>(seconds) : 0.0;
    m_timers.push_back({++m_next, m_scene.engine().time() + len, std::move(onDue)});
    return m_next;
}

void TimerScheduler::Cancel(uint64_t id) {
    std::erase_if(m_timers, [id](const Entry& e) { return e.id == id; });
}

void TimerScheduler::Tick() {
    if (m_timers.empty()) return;
    double now = m_scene.engine().time() + 1e-9;
    // Due entries leave m_timers before any callback runs, because a callback may call Schedule or
    // Cancel and change that list.
    std::vector<Entry> due;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    // Stable, so equal due times keep their scheduling order: dues of 2.0, 1.5 and 2.0 run second,
    // first, third.
    std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
    // Timers started by these callbacks wait for a later frame, even with a length of 0.
    for (auto& e : due)
        if (e.onDue) e.onDue();
}

namespace {

class TimerObservable final : public IObservable<Unit> {
public:
    explicit TimerObservable(float seconds) : m_seconds(seconds) {}
    DisposableHandle Subscribe(OnNext onNext, OnCompleted onCompleted) override {
        TimerScheduler* s = TimerScheduler::Current();
        if (!s) {
            engine::Log::Error("Observable::Timer: no running engine, the timer never ends");
            return EmptyDisposable();
        }
        // Cancel cannot find an entry Tick has already taken out, so this shared flag is what
        // stops a timer disposed by an earlier callback of the same Tick.
        auto state = std::make_shared<bool>(false);  // ended or disposed
        uint64_t id = s->Schedule(m_seconds, [state, onNext, onCompleted] {
            if (*state) return;
            *state = true;
            if (onNext) onNext(Unit{});
            if (onCompleted) onCompleted();
        });
        engine::Engine* owner = engine::Engine::Current();
        return MakeDisposable([state, id, owner] {
            if (*state) return;
            *state = true;
            // Ids start at 1 in each scheduler, so the same number may belong to another engine's
            // timer.
            if (engine::Engine::Current() == owner)
                if (TimerScheduler* cur = TimerScheduler::Current()) cur->Cancel(id);
        });
    }

private:
    float m_seconds;
};

}  // namespace

ObservablePtr<Unit> Observable::Timer(float seconds) {
    return std::make_shared<TimerObservable>(seconds);
}

}  // namespace platform::rx
