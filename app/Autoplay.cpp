#include "Autoplay.h"

#include <array>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "game/level_flow/LevelManager.h"

namespace {

// The stroke, in fractions of the screen: a hook that runs left, then down and back right.
constexpr std::array<engine::Vec2, 16> kStroke{{{0.62f, 0.20f}, {0.58f, 0.20f}, {0.54f, 0.20f}, {0.50f, 0.20f},
                                                {0.46f, 0.20f}, {0.42f, 0.195f}, {0.39f, 0.185f}, {0.37f, 0.17f},
                                                {0.365f, 0.15f}, {0.37f, 0.13f}, {0.38f, 0.11f}, {0.40f, 0.09f},
                                                {0.43f, 0.075f}, {0.46f, 0.07f}, {0.49f, 0.07f}, {0.52f, 0.072f}}};

engine::Vec2 Pixel(engine::Engine& eng, engine::Vec2 f) {
    return {f.x * static_cast<float>(eng.screenWidth()), f.y * static_cast<float>(eng.screenHeight())};
}

}  // namespace

void Autoplay::Step(engine::Engine& eng) {
    engine::InputState& in = eng.input();
    ++m_frame;
    switch (m_phase) {
        case Phase::WaitForScene:
            if (LevelManager::Instance() && m_frame > 2) m_phase = Phase::Draw;
            break;
        case Phase::Draw:
            m_pointer = Pixel(eng, kStroke[static_cast<size_t>(m_strokeIndex)]);
            in.SetRawPointer(m_pointer, true);
            if (++m_strokeIndex == static_cast<int>(kStroke.size())) m_phase = Phase::Release;
            break;
        case Phase::Release:
            // Its own last position: a window's real cursor may be anywhere.
            in.SetRawPointer(m_pointer, false);
            m_phase = Phase::PressStart;
            break;
        case Phase::PressStart: {
            engine::SceneObject* button = eng.scene().Find("startButton");
            auto* rect = button ? button->GetComponent<engine::RectTransform>() : nullptr;
            if (!rect) {
                // No start button to press: start the race directly.
                if (LevelManager* m = LevelManager::Instance()) m->OnStartGameButton();
                m_phase = Phase::Race;
                m_raceStart = eng.time();
                break;
            }
            engine::Rect r = rect->screenRect();
            m_pointer = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
            in.SetRawPointer(m_pointer, true);
            m_phase = Phase::ReleaseStart;
            break;
        }
        case Phase::ReleaseStart:
            in.SetRawPointer(m_pointer, false);
            m_phase = Phase::Race;
            m_raceStart = eng.time();
            break;
        case Phase::Race:
            in.SetRawPointer(m_pointer, false);
            if (LevelManager* m = LevelManager::Instance()) {
                if (m->result() != RaceResult::None) {
                    m_result = m->result() == RaceResult::Win ? "win" : "lose";
                    m_raceSeconds = eng.time() - m_raceStart;
                    m_doneTime = eng.time();
                    m_phase = Phase::Done;
                }
            }
            break;
        case Phase::Done:
            break;
    }
}
