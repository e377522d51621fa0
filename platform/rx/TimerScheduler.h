#pragma once
// One-shot timers on the engine's frame loop.
//
// The scheduler is a system of the engine's scene object model: the scene keeps its systems
// across scene loads, so timers outlive the scene that started them, and each engine (a test
// makes its own) has its own timers. A timer is due once the scaled game time has advanced by
// its length; due timers end at the end of the frame, on the main thread, in the order of
// their due times. While the time scale is 0 no timer ends.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Scene.h"

namespace platform::rx {

class TimerScheduler : public engine::SceneSystem {
public:
    explicit TimerScheduler(engine::Scene& scene);

    // The current engine's scheduler (null when there is no engine).
    static TimerScheduler* Current();

    uint64_t Schedule(float seconds, std::function<void()> onDue);
    void Cancel(uint64_t id);
    size_t pending() const { return m_timers.size(); }

    // Ends the timers that are due now.
    void Tick();
    void EndOfFrame() override { Tick(); }

private:
    struct Entry {
        uint64_t id;
        double due;
        std::function<void()> onDue;
    };
    engine::Scene& m_scene;
    std::vector<Entry> m_timers;
    uint64_t m_next = 0;
};

}  // namespace platform::rx
