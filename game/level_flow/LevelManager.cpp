#include "game/level_flow/LevelManager.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneSingleton.h"
#include "engine/settings/SettingsStore.h"
#include "game/level_flow/Finish.h"
#include "game/levels/GeneratedLevels.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"
#include "game/vehicles/VehicleRig.h"
#include "game/vehicles/VehicleTags.h"

engine::Ref<LevelManager> LevelManager::_instance;

void LevelManager::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void LevelManager::OnStart() {
    using engine::Settings;
    int level = 0;
    // A "Level" of a kind this build does not read (2.5, true, an object, a number past 32 bits)
    // is the player's: the level is found from the shown number instead, and neither stored
    // value is rewritten until the player goes on to the next level.
    bool unreadable = false;
    if (Settings::HasKey(kLevelKey)) {
        if (std::optional<int> stored = Settings::FindInt(kLevelKey)) {
            level = *stored;
        } else {
            unreadable = true;
            int c = engine::CurrentAssets().CountTemplates(kLevelFolder);
            std::optional<int> shown = Settings::FindInt(kLevelNumberKey);
            if (shown && *shown >= 1) level = c > 0 ? (*shown - 1) % c : *shown - 1;
            engine::Log::Error(
                "settings key '{}' holds {}, not a level number; going on from '{}' {} (template {}{}), "
                "the stored values left as they are",
                kLevelKey, engine::Engine::Current()->settings().ValueText(kLevelKey), kLevelNumberKey,
                shown ? std::to_string(*shown) : std::string("absent"), kLevelPrefix, level);
        }
    } else {
        Settings::SetInt(kLevelKey, 0);
    }
    std::string path = kLevelPrefix + std::to_string(level);
    if (unreadable && !engine::CurrentAssets().TemplateExists(path)) {
        level = 0;
        path = kLevelPrefix + std::string("0");
    } else if (!engine::CurrentAssets().TemplateExists(path) && level != 0) {
        // A number left by an older build with more levels, or a damaged value: play the
        // first level rather than a scene that cannot start.
        engine::Log::Error("level {} has no template '{}'; starting level 0", level, path);
        level = 0;
        Settings::SetInt(kLevelKey, 0);
        path = kLevelPrefix + std::string("0");
    }
    m_level = level;
    const int templateCount = engine::CurrentAssets().CountTemplates(kLevelFolder);
    m_levelNumber = StoredLevelNumber(level, templateCount);
    if (!unreadable && Settings::GetInt(kLevelNumberKey, 0) != m_levelNumber)
        Settings::SetInt(kLevelNumberKey, m_levelNumber);
    // Past the hand-made templates the level is generated (game/levels).
    const auto started = std::chrono::steady_clock::now();
    bool laidOut = GeneratedLevels::LayOutIfGenerated(m_levelNumber, templateCount);
    std::shared_ptr<engine::Template> tpl;
    if (!laidOut) {
        tpl = engine::Assets::LoadRequiredTemplate(path);
        if (tpl) engine::Instantiate(*tpl, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0));
        laidOut = tpl != nullptr;
        if (laidOut)
            engine::Log::Info(
                "level {} ({}) laid out in {:.1f} ms", m_levelNumber, path,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                    .count());
    }
    if (Finish* finish = Finish::Instance()) {
        finish->OnFinish.Add(
            [this](engine::SceneObject* obj, int position) { LevelCompleateByFinish(obj, position); });
    } else if (laidOut) {  // a level that did not load was reported as such: its finish is not missing
        engine::Log::Error("level {} has no finish line", level);
    }
    if (PlayerController* p = PlayerController::Instance()) m_player = &p->sceneObject();
    if (BotController* b = BotController::Instance()) m_bot = &b->sceneObject();
}

void LevelManager::Show(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (engine::SceneObject* obj = o.get()) obj->SetActive(shown);
}

void LevelManager::OnStartGameButton() {
    Show(m_startMenu, false);
    OnStartLevel.Raise();
}

void LevelManager::RestartLevel() {
    // A won race already stored the next level; replaying the won one makes it current again.
    if (m_advanced) {
        engine::Settings::SetInt(kLevelKey, m_level);
        engine::Settings::SetInt(kLevelNumberKey, m_levelNumber);
        m_advanced = false;
    }
    engine::Scenes::ReloadActive();
}
void LevelManager::OnRestartLevel() {
    RestartLevel();
}

int LevelManager::StoredLevelNumber(int level, int templateCount) {
    int shown = engine::Settings::GetInt(kLevelNumberKey, 0);
    bool fits =
        shown >= 1 && (templateCount <= 0 ? shown - 1 == level : (shown - 1) % templateCount == level);
    if (fits) return shown;
    return level >= 0 && level < INT_MAX ? level + 1 : 1;
}

void LevelManager::SelectLevel(int shown) {
    if (shown < 1) shown = 1;
    int c = engine::CurrentAssets().CountTemplates(kLevelFolder);
    engine::Settings::SetInt(kLevelKey, c > 0 ? (shown - 1) % c : shown - 1);
    engine::Settings::SetInt(kLevelNumberKey, shown);
}

void LevelManager::NextLevel() {
    if (!m_advanced) AdvanceStoredLevel(m_level);
    m_advanced = true;
    engine::Scenes::ReloadActive();
}

void LevelManager::AdvanceStoredLevel(int playing) {
    // An unreadable stored "Level" goes on from the level being played.
    int n = engine::Settings::FindInt(kLevelKey).value_or(engine::Settings::HasKey(kLevelKey) ? playing : 0);
    int c = engine::CurrentAssets().CountTemplates(kLevelFolder);
    // The shown number goes on counting (and stops at the largest one rather than turning negative).
    int shown = StoredLevelNumber(n, c);
    engine::Settings::SetInt(kLevelNumberKey, shown < INT_MAX ? shown + 1 : shown);
    // Computed in 64 bits; the stored value wraps like a 32-bit integer would.
    int64_t next = static_cast<int64_t>(n) + 1;
    if (c != 0) next %= c;
    engine::Settings::SetInt(kLevelKey, static_cast<int32_t>(static_cast<uint32_t>(next)));
}

void LevelManager::LevelCompleateByFinish(engine::SceneObject* obj, int position) {
    if (position != 1) return;
    if (obj && ArrivesAsPlayer(obj->tag())) {
        m_result = RaceResult::Win;
        // The win is stored at once: a game closed on the win screen goes on from the next level.
        AdvanceStoredLevel(m_level);
        m_advanced = true;
        Show(m_winMenu, true);
        Show(m_winConfety, true);
    } else {
        m_result = RaceResult::Lose;
        Show(m_loseMenu, true);
    }
    for (engine::SceneObject* vehicle : {m_player.get(), m_bot.get()})
        if (vehicle)
            if (auto* rig = vehicle->GetComponent<VehicleRig>()) rig->StopRacing();
    Show(m_drawPanel, false);
}

void LevelManager::Describe(engine::TypeBuilder<LevelManager>& t) {
    t.Field("m_loseMenu", &LevelManager::m_loseMenu);
    t.Field("m_startMenu", &LevelManager::m_startMenu);
    t.Field("m_drawPanel", &LevelManager::m_drawPanel);
    t.Field("m_winMenu", &LevelManager::m_winMenu);
    t.Field("m_winConfety", &LevelManager::m_winConfety);
    t.Operation("OnStartGameButton", &LevelManager::OnStartGameButton);
    t.Operation("RestartLevel", &LevelManager::RestartLevel);
    t.Operation("OnRestartLevel", &LevelManager::OnRestartLevel);
    t.Operation("NextLevel", &LevelManager::NextLevel);
}
