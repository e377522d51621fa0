/*
 * Waits for the level manager to start, then decides a single time whether this object shows a
 * tip. A tip already marked as seen, or a level without one, switches the object off; otherwise
 * the text is set and a listener marks it as seen at the race's start.
 */
#include "game/level_flow/LevelHint.h"

#include <string_view>

#include "engine/core/FieldCodecs.h"
#include "engine/core/SceneObject.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/level_flow/LevelManager.h"

std::string LevelHint::TemplateName(int level) {
    std::string_view path = LevelManager::kLevelPrefix;
    // Keeps what follows the last slash; without a slash, rfind's npos plus 1 wraps to 0 and the
    // whole prefix is used.
    return std::string(path.substr(path.rfind('/') + 1)) + std::to_string(level);
}

void LevelHint::OnUpdate() {
    if (m_decided) return;
    LevelManager* manager = LevelManager::Instance();
    // Returning before m_decided is set makes the next update try again.
    if (!manager || !manager->started()) return;
    m_decided = true;
    int level = manager->level();
    std::string key = ShownKey(level);
    if (!engine::Settings::HasKey(key)) {
        const std::string name = TemplateName(level);
        for (const LevelTip& tip : m_hints)
            if (tip.m_template == name) {
                m_shown = tip.m_text;
                break;
            }
    }
    if (m_shown.empty()) {
        sceneObject().SetActive(false);
        return;
    }
    if (auto* text = sceneObject().GetComponent<engine::Text>()) text->SetText(m_shown);
    // Seen once the player has started the race with it on the card.
    manager->OnStartLevel.Add([key] { engine::Settings::SetInt(key, 1); });
}

void LevelTip::Describe(engine::TypeBuilder<LevelTip>& t) {
    t.Field("m_template", &LevelTip::m_template);
    t.Field("m_text", &LevelTip::m_text);
}

void LevelHint::Describe(engine::TypeBuilder<LevelHint>& t) {
    t.Field("m_hints", &LevelHint::m_hints);
}
