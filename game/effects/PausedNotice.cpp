/*
 * Copies the engine's paused state to the notice object each update, calling SetActive only when
 * the two differ.
 */
#include "game/effects/PausedNotice.h"

#include "engine/core/Engine.h"

void PausedNotice::OnUpdate() {
    engine::SceneObject* n = m_notice.get();
    bool paused = engine::Engine::Current()->paused();
    if (n && n->activeSelf() != paused) n->SetActive(paused);
}

void PausedNotice::Describe(engine::TypeBuilder<PausedNotice>& t) {
    t.Field("m_notice", &PausedNotice::m_notice);
}
