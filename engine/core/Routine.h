#pragma once
// Waiting routines on C++20 coroutines.
//
//   engine::Routine Blink() {
//       for (;;) { Toggle(); co_await engine::WaitSeconds{0.5f}; }
//   }
//   StartRoutine(Blink());
//
// StartRoutine runs the body up to its first wait inside the call. WaitSeconds waits
// in scaled game time (never ending while the time scale is 0) on the clock it was
// awaited on: inside a physics step (OnPhysicsStep, a contact) the fixed-step clock, and
// the routine resumes right after the step whose time reaches the end, at any frame rate;
// elsewhere the frame clock, resuming between frames. NextFrame resumes on the next frame. A routine belongs
// to the component that started it and is dropped, its remaining steps never run, when that component's
// object is switched off or destroyed. Disabling the component alone does not stop it.
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/compat/Coroutine.h"

namespace engine {

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame };
        Wait wait = Wait::None;
        double until = 0;         // scaled game time at which a WaitSeconds ends
        bool fixedClock = false;  // the WaitSeconds was awaited inside a physics step
        uint64_t frame = 0;       // frame number after which a NextFrame ends
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }
    Handle Release() { return std::exchange(m_handle, {}); }
    bool valid() const { return static_cast<bool>(m_handle); }

private:
    Handle m_handle;
};

// Current scaled time and frame, read by the awaitables when a routine suspends; the time is
// the fixed-step clock's inside a physics step.
double RoutineClockTime();
uint64_t RoutineClockFrame();
bool RoutineClockInPhysicsStep();

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Seconds;
        h.promise().until = RoutineClockTime() + static_cast<double>(seconds);
        h.promise().frame = RoutineClockFrame();
        h.promise().fixedClock = RoutineClockInPhysicsStep();
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Frame;
        h.promise().frame = RoutineClockFrame();
        h.promise().fixedClock = false;
    }
    void await_resume() const noexcept {}
};

// A handle to a started routine, for stopping it early.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace engine
