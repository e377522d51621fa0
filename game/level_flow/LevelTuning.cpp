/*
 * Publishes the level's bot speed through an instance registered on wake and a described field.
 */
#include "game/level_flow/LevelTuning.h"

#include "engine/core/SceneSingleton.h"

engine::Ref<LevelTuning> LevelTuning::_instance;

void LevelTuning::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void LevelTuning::Describe(engine::TypeBuilder<LevelTuning>& t) {
    t.Field("m_botSpeed", &LevelTuning::m_botSpeed);
}
