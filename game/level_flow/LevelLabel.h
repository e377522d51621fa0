#pragma once
// Shows the number of the level being played ("Level 1" for level 0) in the Text
// component of its own object.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class LevelLabel : public engine::Component {
public:
    void OnUpdate() override;
    static void Describe(engine::TypeBuilder<LevelLabel>& t) {}

private:
    int m_shown = -1;
};
