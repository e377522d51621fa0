#pragma once
// A level's own numbers for the race, carried on the level template's root: the bot's
// sinking speed on this level. The bot takes it when the race starts; a value of 0 or less
// leaves the bot's template speed in place. A level without this component races with the
// vehicles' template values.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class LevelTuning : public engine::Component {
public:
    static LevelTuning* Instance() { return _instance.get(); }

    float botSpeed() const { return m_botSpeed; }

    void OnWake() override;

    static void Describe(engine::TypeBuilder<LevelTuning>& t);

private:
    float m_botSpeed = 0.0f;
    static engine::Ref<LevelTuning> _instance;
};
