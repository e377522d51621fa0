#include "Autoplay.h"

#include <fmt/format.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/drawing/LineManager.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/LevelManager.h"
#include "game/levels/GeneratedLevels.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"
#include "game/vehicles/VehicleTags.h"

void Autoplay::Fail(const RacePlan::Action& a, const std::string& problem) {
    if (m_error.empty()) m_error = m_plan->ErrorAt(a, problem);
}

bool Autoplay::ToScreen(engine::Vec2 p, engine::Vec2& pixel) const {
    pixel = m_panelOrigin + p * m_scale;
    return p.x >= 0 && p.y >= 0 && p.x <= m_panelSize.x && p.y <= m_panelSize.y;
}

void Autoplay::Hook(engine::Engine& eng) {
    LevelManager* manager = LevelManager::Instance();
    Finish* finish = Finish::Instance();
    // The level is built in the manager's first frame; its finish line comes with it.
    if (!manager || !finish) return;
    m_hooked = true;
    if (!m_plan) {
        std::string path = (std::filesystem::path(eng.options().assetsDir) / "Plans" /
                            fmt::format("Level{}.plan", manager->level()))
                               .string();
        std::string err;
        std::error_code ec;
        // A generated level (past the templates) plays the plan it was built around.
        std::string generated = GeneratedLevels::PlanTextIfGenerated(
            manager->levelNumber(), eng.assets().CountTemplates(LevelManager::kLevelFolder));
        if (!generated.empty()) {
            m_plan =
                RacePlan::Parse(generated, fmt::format("generated level {}", manager->levelNumber()), err);
        } else if (std::filesystem::is_regular_file(path, ec)) {
            m_plan = RacePlan::Load(path, err);
            if (!m_plan) {
                m_error = err;
                return;
            }
        } else {
            // A level without its plan is a level not finished, not a race to lose with a stand-in.
            m_error = fmt::format(
                "{}: no such file: every level ships its race plan (write one for template {}, "
                "or play one with --plan FILE)",
                path, manager->level());
            return;
        }
    }
    m_planName = m_plan->file;
    manager->OnStartLevel.Add([this, &eng] { m_raceStart = eng.time(); });
    finish->OnFinish.Add([this, &eng](engine::SceneObject* obj, int position) {
        if (obj) OnArrival(eng, ArrivesAsPlayer(obj->tag()), position);
    });

    // Where the panel is: plan points are reference pixels from its bottom-left corner.
    m_scale = engine::Canvas::ScaleFactorFor(
        engine::Canvas::kReferenceResolution,
        engine::Vec2(static_cast<float>(eng.screenWidth()), static_cast<float>(eng.screenHeight())));
    const engine::RectTransform* panel = nullptr;
    if (LineManager* lines = LineManager::Instance()) panel = lines->drawPanel();
    if (panel) {
        engine::Rect r = panel->screenRect();
        m_panelOrigin = {r.x, r.y};
        m_panelSize = engine::Vec2(r.width, r.height) / m_scale;
    }
    for (const RacePlan::Action& a : m_plan->actions) {
        if (a.kind != RacePlan::Action::Kind::Stroke) continue;
        if (!panel) {
            Fail(a, "the scene has no drawing panel to draw on");
            return;
        }
        for (engine::Vec2 p : a.points) {
            engine::Vec2 pixel;
            if (!ToScreen(p, pixel)) {
                Fail(a, fmt::format("the point {},{} lies outside the drawing panel (0..{} x 0..{})", p.x,
                                    p.y, m_panelSize.x, m_panelSize.y));
                return;
            }
        }
    }
}

void Autoplay::OnArrival(engine::Engine& eng, bool isPlayer, int position) {
    double t = eng.time() - m_raceStart;
    double& mine = isPlayer ? m_playerTime : m_botTime;
    if (std::isnan(mine)) mine = t;
    PlayerController* player = PlayerController::Instance();
    BotController* bot = BotController::Instance();
    if (position == 1) {
        m_result = isPlayer ? "win" : "lose";
        m_doneTime = eng.time();
        // The game has stopped both; the loser goes on to the line to be timed.
        if (isPlayer && bot) bot->SetMIsStartLevel(true);
        if (!isPlayer && player) player->SetMIsStartLevel(true);
    }
    if (!std::isnan(m_playerTime) && !std::isnan(m_botTime)) {
        if (player) player->SetMIsStartLevel(false);
        if (bot) bot->SetMIsStartLevel(false);
        m_done = true;
    }
}

void Autoplay::Step(engine::Engine& eng) {
    // The scripted finger owns the pointer: a window's real cursor may be anywhere.
    eng.input().SetScripted(true);
    if (!m_hooked && m_error.empty()) Hook(eng);
}

void Autoplay::FixedStep(engine::Engine& eng) {
    // The level is up after the first frame's starts, before its steps: hook in the first step,
    // so a long first frame (a slow device) plays the plan's first actions on time too.
    if (!m_hooked && m_error.empty()) Hook(eng);
    if (!m_hooked || !m_error.empty() || m_done) return;
    engine::InputState& in = eng.input();
    const std::vector<RacePlan::Action>& actions = m_plan->actions;
    const double now = eng.time();  // the step's time
    constexpr double kEps = 1e-9;
    for (;;) {
        if (m_drawing) {
            const RacePlan::Action& a = actions[m_next];
            // Every point due by this step, in order; the release 1/60 s after the last.
            while (m_pointIndex < a.points.size() &&
                   m_strokeStart + static_cast<double>(m_pointIndex) * kPointInterval <= now + kEps) {
                ToScreen(a.points[m_pointIndex++], m_pointer);
                in.ScriptPointer(m_pointer, true);
            }
            if (m_pointIndex < a.points.size() ||
                m_strokeStart + static_cast<double>(a.points.size()) * kPointInterval > now + kEps)
                return;
            in.ScriptPointer(m_pointer, false);
            m_drawing = false;
            ++m_next;
            return;  // the next action begins at a later step
        }
        if (!m_result.empty()) {
            if (m_next < actions.size())
                Fail(actions[m_next], fmt::format("at {} s, after the race was decided at {:.2f} s",
                                                  actions[m_next].time, m_doneTime));
            else if (now > m_doneTime + kLoserTimeout)
                m_done = true;  // the loser never arrived
            return;
        }
        if (m_next >= actions.size() || actions[m_next].time > now + kEps) return;
        const RacePlan::Action& a = actions[m_next];
        if (a.kind == RacePlan::Action::Kind::Stroke) {
            m_drawing = true;
            m_pointIndex = 0;
            m_strokeStart = now;
            continue;  // its first point in this step
        }
        ++m_next;
        if (LevelManager* m = LevelManager::Instance()) m->OnStartGameButton();
        return;
    }
}

int Autoplay::Report(int levelNumber) const {
    if (!m_error.empty()) {
        fmt::print(stderr, "deepline: plan error: {}\n", m_error);
        return 2;
    }
    if (m_result.empty()) {
        fmt::print("deepline: autoplay: the race was not decided\n");
        return 5;
    }
    auto time = [](double t) {
        return std::isnan(t) ? std::string("did not finish") : fmt::format("{:.2f} s", t);
    };
    std::string margin = std::isnan(m_playerTime) || std::isnan(m_botTime)
                             ? std::string("unknown")
                             : fmt::format("{:+.2f} s", m_botTime - m_playerTime);
    fmt::print("deepline: race over: {} on level {}: you {}, bot {}, margin {} (plan {})\n",
               m_result == "win" ? "you win" : "you lose", levelNumber, time(m_playerTime), time(m_botTime),
               margin, m_planName);
    return m_result == "win" ? 0 : 1;
}
