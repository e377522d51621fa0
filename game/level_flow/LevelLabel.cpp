/*
 * Compares the manager's level number with the last one taken on each update, so the text is
 * rebuilt only when that number changes.
 */
#include "game/level_flow/LevelLabel.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/level_flow/LevelManager.h"

void LevelLabel::OnUpdate() {
    LevelManager* manager = LevelManager::Instance();
    if (!manager || manager->levelNumber() == m_shown) return;
    m_shown = manager->levelNumber();
    if (auto* text = sceneObject().GetComponent<engine::Text>())
        text->SetText("Level " + std::to_string(m_shown));
}
