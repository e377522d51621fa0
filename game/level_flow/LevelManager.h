#pragma once
// The spine of the game scene: loads the stored level's template, owns the menus,
// starts the race and decides it, and restarts or advances by reloading the scene. A win
// stores the next level the moment it is decided; NEXT then only reloads.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

enum class RaceResult { None, Win, Lose };

class LevelManager : public engine::Component {
public:
    using StartLevelHandler = std::function<void()>;
    engine::Event<StartLevelHandler> OnStartLevel;

    static constexpr const char* kLevelKey = "Level";
    static constexpr const char* kLevelFolder = "Prefabs/Levels";
    static constexpr const char* kLevelPrefix = "Prefabs/Levels/Level";
    // The number the player sees ("Level 13"), 1 for the first level played. It keeps counting
    // past the last template while "Level" wraps back to 0.
    static constexpr const char* kLevelNumberKey = "LevelNumber";

    // Selects the level the player sees as number `shown` (1 or more): stores that number and
    // the template it plays, (shown - 1) modulo the number of templates. The command line's
    // --level counts like this.
    static void SelectLevel(int shown);
    // Stores the level after the stored one (wrapping after the last template) and its shown
    // number. A win does it at once; NEXT does it only when no win did.
    static void AdvanceStoredLevel();

    static LevelManager* Instance() { return _instance.get(); }

    // Button handlers.
    void OnStartGameButton();
    void RestartLevel();
    void OnRestartLevel();
    void NextLevel();

    void OnWake() override;
    void OnStart() override;

    engine::SceneObject* player() const { return m_player.get(); }
    engine::SceneObject* bot() const { return m_bot.get(); }
    // The level this scene load plays (after any correction of a stale stored number).
    int level() const { return m_level; }
    // The number shown for this level ("Level 13": 13).
    int levelNumber() const { return m_levelNumber; }
    // How the race of this scene load was decided (None until the first arrival).
    RaceResult result() const { return m_result; }

    static void Describe(engine::TypeBuilder<LevelManager>& t);

private:
    void LevelCompleateByFinish(engine::SceneObject* obj, int position);
    static void Show(const engine::Ref<engine::SceneObject>& o, bool shown);
    // The stored number shown for template `level`, or level + 1 when the stored one is missing
    // or does not fit that template (an older build, an edited file).
    static int StoredLevelNumber(int level, int templateCount);

    engine::Ref<engine::SceneObject> m_loseMenu;
    engine::Ref<engine::SceneObject> m_startMenu;
    engine::Ref<engine::SceneObject> m_drawPanel;
    engine::Ref<engine::SceneObject> m_winMenu;
    engine::Ref<engine::SceneObject> m_winConfety;
    static engine::Ref<LevelManager> _instance;
    engine::Ref<engine::SceneObject> m_player;
    engine::Ref<engine::SceneObject> m_bot;
    int m_level = 0;
    int m_levelNumber = 1;
    RaceResult m_result = RaceResult::None;
    bool m_advanced = false;  // this scene load already stored the next level (a win)
};
