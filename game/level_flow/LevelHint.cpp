#include "game/level_flow/LevelHint.h"

#include "engine/core/SceneObject.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/level_flow/LevelManager.h"

void LevelHint::OnUpdate() {
    if (m_decided) return;
    LevelManager* manager = LevelManager::Instance();
    if (!manager || !manager->started()) return;
    m_decided = true;
    int level = manager->level();
    std::string key = ShownKey(level);
    if (level >= 0 && static_cast<size_t>(level) < m_hints.size() && !engine::Settings::HasKey(key))
        m_shown = m_hints[static_cast<size_t>(level)];
    if (m_shown.empty()) {
        sceneObject().SetActive(false);
        return;
    }
    if (auto* text = sceneObject().GetComponent<engine::Text>()) text->SetText(m_shown);
    // Seen once the player has started the race with it on the card.
    manager->OnStartLevel.Add([key] { engine::Settings::SetInt(key, 1); });
}

void LevelHint::Describe(engine::TypeBuilder<LevelHint>& t) { t.Field("m_hints", &LevelHint::m_hints); }
