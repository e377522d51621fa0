#pragma once
// A one-line tip for a level whose idea its obstacles cannot show (level 3's "keep the drill
// short"), on the start card, the first time that level is played. The tip counts as seen once
// the race starts: the settings store's "HintShown<level>" (the template's number) is set then,
// and later loads of that level leave the line out.
//
// It sits on a Text object of the start card; m_hints holds one tip per template, an empty one
// for a level that needs none.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class LevelHint : public engine::Component {
public:
    static constexpr const char* kShownPrefix = "HintShown";

    void OnUpdate() override;
    // The tip shown on this scene load ("" for none).
    const std::string& shown() const { return m_shown; }
    static std::string ShownKey(int level) { return kShownPrefix + std::to_string(level); }
    static void Describe(engine::TypeBuilder<LevelHint>& t);

private:
    std::vector<std::string> m_hints;

    bool m_decided = false;
    std::string m_shown;
};
