#pragma once
// Times the race: from the start button to each vehicle's arrival at the finish line, as the
// finish line counts it (the first of a vehicle's trigger boxes to leave its trigger). The
// race is decided at the first arrival and the game stops both vehicles there, so the
// loser's time is then its time to the line at the pace it had: its remaining distance over
// its speed. Should the loser still reach the line (a test or the autoplay lets it drive on),
// its measured time replaces the estimate.
//
// It fills the result screens' time lines, keeps the player's best time per level in the
// settings store ("BestTime<level>", milliseconds; a level's best is a finish the player won)
// and gives both vehicles' progress towards the line for the race gauge. It also writes the
// log lines a bug report needs: the level at start-up, the race start and the result.
#include <cmath>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

class RaceClock : public engine::Component {
public:
    static constexpr const char* kBestTimePrefix = "BestTime";
    static constexpr double kNoTime = NAN;

    static RaceClock* Instance() { return _instance.get(); }

    void OnWake() override;
    void OnStart() override;
    void OnUpdate() override;

    bool started() const { return m_started; }
    bool decided() const { return m_decided; }
    bool playerWon() const { return m_playerWon; }
    // Seconds from the start to the arrival (NaN while unknown).
    double playerTime() const { return m_playerTime; }
    double botTime() const { return m_botTime; }
    // Whether the time is an arrival the finish line counted (not the loser's estimate).
    bool playerArrived() const { return m_playerArrived; }
    bool botArrived() const { return m_botArrived; }
    // Seconds since the start (0 before it; stops when the race is decided).
    double elapsed() const;
    // The player's best time on this level before this race (NaN: none yet), and whether
    // this race set a new one.
    double previousBest() const { return m_previousBest; }
    bool newBest() const { return m_newBest; }
    // 0 at the start, 1 at the finish line.
    float playerProgress() const;
    float botProgress() const;

    // The settings key of a level's best time.
    static std::string BestTimeKey(int level);
    // The best time stored for a level (NaN when none).
    static double StoredBestTime(int level);
    // The result screen's lines: both times, the margin, the best time.
    static std::string ResultText(bool playerWon, double you, double bot, double best, bool newBest);
    // The same into `out` (cleared first; within its capacity nothing is allocated).
    static void WriteResultText(std::string& out, bool playerWon, double you, double bot, double best,
                                bool newBest);
    // "12.34 s" (or "--" for an unknown time).
    static std::string FormatSeconds(double s);

    static void Describe(engine::TypeBuilder<RaceClock>& t);

private:
    void Hook();
    void OnRaceStart();
    void OnArrival(engine::SceneObject* obj, int position);
    void Decide(bool playerWon);
    void ShowTimes();
    float Progress(const engine::SceneObject* vehicle, float startEdge) const;

    engine::Ref<engine::Text> m_winTimes;
    engine::Ref<engine::Text> m_loseTimes;

    static engine::Ref<RaceClock> _instance;
    engine::Ref<engine::SceneObject> m_player, m_bot;
    bool m_hooked = false, m_started = false, m_decided = false, m_playerWon = false;
    bool m_playerArrived = false, m_botArrived = false, m_newBest = false;
    double m_startTime = 0, m_decidedAt = 0;
    double m_playerTime = kNoTime, m_botTime = kNoTime, m_previousBest = kNoTime;
    float m_playerStartEdge = 0, m_botStartEdge = 0, m_finishEdge = 0;
    int m_level = 0;        // the template
    int m_levelNumber = 1;  // as the player counts it
    // The result is shown when the race is decided and again when the loser reaches the line:
    // a text for each, sized when the clock hooks up, so the finish allocates nothing.
    static constexpr int kResultShowings = 2;
    static constexpr size_t kResultTextReserve = 192;
    std::string m_resultTexts[kResultShowings];
    int m_resultsShown = 0;
};
