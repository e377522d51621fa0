/*
 * Times a race from events. Hooking up subscribes to the manager's start and to the finish line's
 * arrivals; the start fixes the zero time and both start edges; the first arrival decides the
 * race, estimates the other vehicle's time and fills the result text. Distances are differences in
 * height, because the vehicles travel downwards: a vehicle's arrival edge minus the finish edge is
 * what it still has to go. Arrivals before the start are ignored, so the order is hook, start,
 * arrival. Progress and elapsed time are worked out on request from the stored values.
 */
#include "game/level_flow/RaceClock.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneSingleton.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/settings/SettingsStore.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/LevelManager.h"
#include "game/level_flow/VehicleView.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"
#include "game/vehicles/VehicleTags.h"

engine::Ref<RaceClock> RaceClock::_instance;

void RaceClock::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void RaceClock::OnStart() {
    Hook();
}

void RaceClock::OnUpdate() {
    // The attempt in OnStart fails while the manager has not started or the finish line does not
    // exist, so it is repeated on each update until it succeeds once.
    if (!m_hooked) Hook();
}

void RaceClock::Hook() {
    LevelManager* manager = LevelManager::Instance();
    Finish* finish = Finish::Instance();
    // The level (and its finish line) is built in the manager's first frame.
    if (m_hooked || !manager || !finish || !manager->started()) return;
    // Together with the guard above, this keeps the two handlers below from being added a second
    // time.
    m_hooked = true;
    for (std::string& text : m_resultTexts) text.reserve(kResultTextReserve);
    if (PlayerController* p = PlayerController::Instance()) m_player = &p->sceneObject();
    if (BotController* b = BotController::Instance()) m_bot = &b->sceneObject();
    m_level = manager->level();
    m_levelNumber = manager->levelNumber();
    // The finish object's own height is the fallback. With a box collider the line is the box's
    // lower edge, where a descending vehicle leaves the trigger.
    m_finishEdge = finish->transform().position().y;
    if (auto* box = finish->sceneObject().GetComponent<engine::BoxCollider>())
        m_finishEdge = box->bounds().min().y;
    manager->OnStartLevel.Add([this] { OnRaceStart(); });
    finish->OnFinish.Add([this](engine::SceneObject* obj, int position) { OnArrival(obj, position); });

    engine::Engine* e = engine::Engine::Current();
    uint64_t seed = e->options().seed;
    engine::SceneObject* player = m_player.get();
    float depth = player ? vehicle_view::ArrivalEdge(*player) - m_finishEdge : 0.0f;
    engine::Log::Info(
        "level {} (template {}): screen {} x {}, seed {}, finish line {:.2f} units below the player",
        manager->levelNumber(), m_level, e->screenWidth(), e->screenHeight(),
        seed ? fmt::format("{}", seed) : std::string("from the clock"), depth);
}

void RaceClock::OnRaceStart() {
    // A repeated start event must not move the zero time or the start edges of a running race.
    if (m_started) return;
    m_started = true;
    m_startTime = engine::Time::time();
    // Measured at the start, not when hooking up, so that progress counts from where the vehicle
    // is when the race begins.
    if (engine::SceneObject* p = m_player.get()) m_playerStartEdge = vehicle_view::ArrivalEdge(*p);
    if (engine::SceneObject* b = m_bot.get()) m_botStartEdge = vehicle_view::ArrivalEdge(*b);
    std::string drill = "none";
    if (auto* p = PlayerController::Instance())
        if (!p->drills().empty())
            if (engine::SceneObject* d = p->drills().front().get())
                if (auto* f = d->GetComponent<engine::MeshFilter>(); f && f->sharedMesh()) {
                    engine::Vec3 s = f->sharedMesh()->bounds().size();
                    drill = fmt::format("{:.2f} x {:.2f} units, {} vertices", s.x, s.y,
                                        f->sharedMesh()->vertexCount());
                }
    engine::Log::Info("race start on level {}: player drill {}", m_levelNumber, drill);
}

double RaceClock::elapsed() const {
    if (!m_started) return 0;
    return (m_decided ? m_decidedAt : engine::Time::time()) - m_startTime;
}

void RaceClock::OnArrival(engine::SceneObject* obj, int position) {
    if (!obj || !m_started) return;
    bool isPlayer = ArrivesAsPlayer(obj->tag());
    double t = engine::Time::time() - m_startTime;
    // Whatever does not arrive as the player is counted as the bot. The reference lets one check
    // and one assignment serve both vehicles.
    bool& arrived = isPlayer ? m_playerArrived : m_botArrived;
    if (arrived) return;  // a vehicle's second box leaving the trigger
    arrived = true;
    (isPlayer ? m_playerTime : m_botTime) = t;
    // The arrival time is already stored at this point, and Decide reads it as the winner's time.
    if (position == 1 && !m_decided) {
        Decide(isPlayer);
    } else if (m_decided) {
        // The loser did reach the line after all: its own time replaces the estimate.
        ShowTimes();
        engine::Log::Info("{} reached the finish line at {}", isPlayer ? "the player" : "the bot",
                          FormatSeconds(t));
    }
}

void RaceClock::Decide(bool playerWon) {
    m_decided = true;
    m_playerWon = playerWon;
    m_decidedAt = engine::Time::time();
    // The loser's time to the line at its pace: what it still had to go over its speed.
    engine::SceneObject* loser = playerWon ? m_bot.get() : m_player.get();
    // A speed left at 0, as when the loser's controller is missing, means that no estimate is
    // made.
    float speed = 0;
    if (playerWon) {
        if (auto* b = BotController::Instance()) speed = b->speed();
    } else if (auto* p = PlayerController::Instance()) {
        speed = p->MSpeed();
    }
    double winnerTime = playerWon ? m_playerTime : m_botTime;
    double loserTime = kNoTime;
    if (loser && speed > 0) {
        // An edge already past the line counts as nothing left, so the estimate is never earlier
        // than the winner's time. With the winner at 20 s and 3 units left at speed 1.5, the loser
        // gets 20 + 3 / 1.5 = 22 s.
        float left = std::max(0.0f, vehicle_view::ArrivalEdge(*loser) - m_finishEdge);
        loserTime = winnerTime + left / speed;
    }
    (playerWon ? m_botTime : m_playerTime) = loserTime;

    // Has to be read before the new time is stored under the same key, or the earlier best would
    // be lost to the comparison and to previousBest().
    m_previousBest = StoredBestTime(m_level);
    // Comparisons with NaN are false, so a missing best is tested for separately; otherwise a
    // first win could not set one.
    if (playerWon && std::isfinite(m_playerTime) &&
        (!std::isfinite(m_previousBest) || m_playerTime < m_previousBest)) {
        m_newBest = true;
        // Rounded to whole milliseconds, so 12.3456 s is stored as 12346. The limit keeps the cast
        // within the range of int.
        double ms = std::round(m_playerTime * 1000.0);
        engine::Settings::SetInt(BestTimeKey(m_level), static_cast<int>(std::min(ms, double(INT_MAX))));
    }
    ShowTimes();
    float botSpeed = 0;
    if (auto* b = BotController::Instance()) botSpeed = b->speed();
    // The margin is the bot's time minus the player's: 22 s against 20 s logs +2.00, and a
    // negative value means the bot was faster.
    engine::Log::Info(
        "race over on level {}: {}: you {}{}, bot {}{} (speed {:.2f}), margin {:+.2f} s, best {}",
        m_levelNumber, playerWon ? "you win" : "you lose", FormatSeconds(m_playerTime),
        m_playerArrived ? "" : " (at its pace)", FormatSeconds(m_botTime),
        m_botArrived ? "" : " (at its pace)", botSpeed, m_botTime - m_playerTime,
        FormatSeconds(m_newBest ? m_playerTime : m_previousBest));
}

void RaceClock::ShowTimes() {
    engine::Text* t = (m_playerWon ? m_winTimes : m_loseTimes).get();
    if (!t) return;
    // Each showing hands over one of the texts sized at load; past them a text is made anew.
    std::string& text = m_resultTexts[std::min(m_resultsShown, kResultShowings - 1)];
    ++m_resultsShown;
    // From the third showing on, the last text is used again after it was moved from. That works
    // because WriteResultText clears it before writing.
    WriteResultText(text, m_playerWon, m_playerTime, m_botTime, m_newBest ? m_playerTime : m_previousBest,
                    m_newBest);
    t->SetText(std::move(text));
}

// The share of the way from the start edge down to the finish edge. With a start at 10 and the
// finish at -30, an edge at 0 gives 10 / 40 = 0.25.
float RaceClock::Progress(const engine::SceneObject* vehicle, float startEdge) const {
    if (!vehicle || !m_started) return 0.0f;
    float span = startEdge - m_finishEdge;
    // Written as a negation so that a NaN span is turned away along with zero and negative ones,
    // before the division.
    if (!(span > 0)) return 0.0f;
    return std::clamp((startEdge - vehicle_view::ArrivalEdge(*vehicle)) / span, 0.0f, 1.0f);
}

float RaceClock::playerProgress() const {
    // A counted arrival is full progress, wherever the vehicle's edge is measured afterwards.
    if (m_playerArrived) return 1.0f;
    return Progress(m_player.get(), m_playerStartEdge);
}

float RaceClock::botProgress() const {
    if (m_botArrived) return 1.0f;
    return Progress(m_bot.get(), m_botStartEdge);
}

std::string RaceClock::BestTimeKey(int level) {
    return kBestTimePrefix + std::to_string(level);
}

double RaceClock::StoredBestTime(int level) {
    std::string key = BestTimeKey(level);
    if (!engine::Settings::HasKey(key)) return kNoTime;
    int ms = engine::Settings::GetInt(key, 0);
    // Back from milliseconds to seconds: 12346 gives 12.346.
    return ms > 0 ? ms / 1000.0 : kNoTime;  // a damaged value counts as no best yet
}

std::string RaceClock::FormatSeconds(double s) {
    return std::isfinite(s) ? fmt::format("{:.2f} s", s) : std::string("--");
}

namespace {
// "12.34 s" (or "--"), appended to `out`.
void AppendSeconds(std::string& out, double s) {
    if (std::isfinite(s))
        fmt::format_to(std::back_inserter(out), "{:.2f} s", s);
    else
        out += "--";
}
}  // namespace

std::string RaceClock::ResultText(bool playerWon, double you, double bot, double best, bool newBest) {
    std::string text;
    WriteResultText(text, playerWon, you, bot, best, newBest);
    return text;
}

void RaceClock::WriteResultText(std::string& out, bool playerWon, double you, double bot, double best,
                                bool newBest) {
    // Clearing keeps the string's capacity, which is what lets a text reserved beforehand be
    // filled without allocating.
    out.clear();
    out += "You ";
    AppendSeconds(out, you);
    out += "   Bot ";
    AppendSeconds(out, bot);
    out += '\n';
    // NaN when either time is unknown, and the line then names the winner without a margin. Times
    // of 20 and 22 s with the player winning give "You won by 2.00 s".
    double margin = std::abs(bot - you);
    if (std::isfinite(margin))
        fmt::format_to(std::back_inserter(out), "{} by {:.2f} s\n", playerWon ? "You won" : "The bot won",
                       margin);
    else
        out += playerWon ? "You won\n" : "The bot won\n";
    // With a new best, `best` is expected to be this race's own time, as ShowTimes passes it;
    // otherwise it is the earlier best, or NaN for none.
    if (newBest) {
        out += "New best time: ";
        AppendSeconds(out, best);
    } else if (std::isfinite(best)) {
        out += "Best on this level: ";
        AppendSeconds(out, best);
    } else {
        out += "No best time on this level yet";
    }
}

void RaceClock::Describe(engine::TypeBuilder<RaceClock>& t) {
    t.Field("m_winTimes", &RaceClock::m_winTimes);
    t.Field("m_loseTimes", &RaceClock::m_loseTimes);
}
