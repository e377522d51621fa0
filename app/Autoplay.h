#pragma once
// Plays one race by itself: draws a drill stroke in the drawing panel, presses the
// start button and waits for the result. It drives the engine's pointer like a
// player's finger, one scripted sample per frame.
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Engine;
}

class Autoplay {
public:
    enum class Phase { WaitForScene, Draw, Release, PressStart, ReleaseStart, Race, Done };

    // Called at the start of every frame, before the engine samples its input.
    void Step(engine::Engine& eng);

    Phase phase() const { return m_phase; }
    bool finished() const { return m_phase == Phase::Done; }
    // "win", "lose" or empty while undecided.
    const std::string& result() const { return m_result; }
    double raceSeconds() const { return m_raceSeconds; }
    // Game time at which the result came.
    double doneTime() const { return m_doneTime; }

private:
    Phase m_phase = Phase::WaitForScene;
    int m_frame = 0;
    int m_strokeIndex = 0;
    double m_raceStart = 0;
    double m_raceSeconds = 0;
    double m_doneTime = 0;
    std::string m_result;
    engine::Vec2 m_pointer{0.0f};  // where the scripted finger is
};
