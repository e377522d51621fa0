#pragma once
// A one-line tip for a level whose idea its obstacles cannot show (level 3's "keep the drill
// short"), on the start card, the first time that level is played. The tip counts as seen once
// the race starts: the settings store's "HintShown<level>" (the template's number) is set then,
// and later loads of that level leave the line out.
//
// It sits on a Text object of the start card. m_hints lists the tips by the name of the level
// template they belong to ("Level2", the template's file under Prefabs/Levels), so a tip stays
// with its level whatever else is listed; a level without an entry shows none.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

struct LevelTip {
    std::string m_template;  // the level template's file name, "Level2"
    std::string m_text;

    static void Describe(engine::TypeBuilder<LevelTip>& t);
};

class LevelHint : public engine::Component {
public:
    static constexpr const char* kShownPrefix = "HintShown";

    void OnUpdate() override;
    // The tip shown on this scene load ("" for none).
    const std::string& shown() const { return m_shown; }
    const std::vector<LevelTip>& hints() const { return m_hints; }
    static std::string ShownKey(int level) { return kShownPrefix + std::to_string(level); }
    // The name tips are listed by for template `level`: "Level2" for Prefabs/Levels/Level2.
    static std::string TemplateName(int level);
    static void Describe(engine::TypeBuilder<LevelHint>& t);

private:
    std::vector<LevelTip> m_hints;

    bool m_decided = false;
    std::string m_shown;
};
