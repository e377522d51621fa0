#pragma once
// Plays one race by itself from a race plan (RacePlan.h): draws the plan's strokes in the
// drawing panel through the engine's pointer, like a player's finger, and presses START at the
// plan's times, then times both vehicles to the finish line.
//
// It acts on the race's clock, in the engine's fixed 0.02 s steps (Engine::onFixedStep): an
// action is done at the first step whose time reaches the action's, a stroke's points follow
// one another 1/60 s apart (several in one step when they fall in it) and its release 1/60 s
// after the last, and START calls the start button's handler in that step. Both finish times
// are counted in steps from START. So a plan gives the same race at any frame time. While it
// plays it owns the pointer (InputState::SetScripted): a window's real cursor is not heard.
//
// Without a plan of its own it plays the level's shipped plan, <assets>/Plans/Level<N>.plan
// for template N (a level without one is a plan error, status 2), or, on a generated level past
// the templates, the plan the generator built the level around ("(plan generated level N)").
//
// After the race is decided (the game stops both vehicles), the vehicle that lost is let
// on to the line so that its finish time, and so the margin, is measured too.
#include <cmath>
#include <optional>
#include <string>

#include "RacePlan.h"
#include "engine/core/Math.h"

namespace engine {
class Engine;
}

class Autoplay {
public:
    // Plays this plan instead of the level's own.
    void SetPlan(RacePlan plan) { m_plan = std::move(plan); }

    // Called at the start of every frame, before the engine samples its input.
    void Step(engine::Engine& eng);
    // Called at the start of every physics step (Engine::onFixedStep).
    void FixedStep(engine::Engine& eng);

    // Time between two points of a stroke, and from the last to the release.
    static constexpr double kPointInterval = 1.0 / 60.0;

    // The race is decided and both vehicles are timed, or the plan failed.
    bool finished() const { return m_done || !m_error.empty(); }
    // A plan that cannot be played: "<file>:<line>: <problem>"; empty otherwise.
    const std::string& error() const { return m_error; }
    // "win", "lose" or empty while undecided.
    const std::string& result() const { return m_result; }
    // Race times (seconds since START) at which each vehicle left the finish; NaN if it did not.
    double playerTime() const { return m_playerTime; }
    double botTime() const { return m_botTime; }
    // Game time at which the result came.
    double doneTime() const { return m_doneTime; }
    const std::string& planName() const { return m_planName; }

    // Prints the result line (or the plan's error to stderr) and gives the exit status:
    // 0 won, 1 lost, 2 the plan cannot be played, 5 the race was not decided.
    int Report(int levelNumber) const;

    // Longest the loser is followed after the result before it counts as not finishing.
    static constexpr double kLoserTimeout = 120.0;

private:
    void Hook(engine::Engine& eng);
    void Fail(const RacePlan::Action& a, const std::string& problem);
    // The panel's screen pixel for a point of the plan, and whether the point lies on the panel.
    bool ToScreen(engine::Vec2 planPoint, engine::Vec2& pixel) const;
    void OnArrival(engine::Engine& eng, bool isPlayer, int position);

    std::optional<RacePlan> m_plan;
    std::string m_planName;
    bool m_hooked = false;
    size_t m_next = 0;         // the next action to begin
    bool m_drawing = false;    // a stroke is under way
    size_t m_pointIndex = 0;   // its next point
    double m_strokeStart = 0;  // the step time at which its first point was pressed
    engine::Vec2 m_pointer{0.0f};
    engine::Vec2 m_panelOrigin{0.0f}, m_panelSize{0.0f};  // pixels; size in reference units
    float m_scale = 1.0f;                                 // pixels per reference unit

    double m_raceStart = NAN;
    double m_playerTime = NAN, m_botTime = NAN;
    double m_doneTime = 0;
    bool m_done = false;
    std::string m_result, m_error;
};
