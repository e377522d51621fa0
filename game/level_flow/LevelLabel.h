#pragma once
// Shows the number of the level being played as the player counts it ("Level 1" for the
// first, "Level 13" for the thirteenth, whichever template it plays) in the Text component
// of its own object.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class LevelLabel : public engine::Component {
public:
    void OnUpdate() override;
    static void Describe(engine::TypeBuilder<LevelLabel>& t) {}

private:
    int m_shown = -1;
};
