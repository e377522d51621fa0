/*
 * Builds a throwaway object holding a particle emitter and an AutoDestroy timer, so a burst needs
 * no owner to remove it. Without a current engine, SpawnBurst does nothing.
 */
#include "game/effects/Burst.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleEmitter.h"

void SpawnBurst(engine::Vec3 position, const BurstStyle& style) {
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    engine::SceneObject* o = e->scene().CreateObject("Burst");
    o->transform().SetPosition(position);
    auto* p = o->AddComponent<engine::ParticleEmitter>();
    p->SetBurst(style.count);
    // No steady emission: the particles come from the burst count alone.
    p->SetRate(0);
    p->SetSpeed(style.speed);
    p->SetSize(style.size);
    p->SetLifetime(style.lifetime);
    p->SetGravity({0, style.gravity, 0});
    p->SetRoundness(style.roundness);
    p->SetColors(style.colors);
    p->SetSortingOrder(style.sortingOrder);
    // Outlasts the particles by a margin: a lifetime of 0.6 removes the object after about 0.8
    // seconds.
    o->AddComponent<AutoDestroy>()->SetSeconds(style.lifetime + 0.2f);
}

void AutoDestroy::OnUpdate() {
    m_seconds -= engine::Time::deltaTime();
    if (m_seconds <= 0) engine::Destroy(&sceneObject());
}

void AutoDestroy::Describe(engine::TypeBuilder<AutoDestroy>& t) {
    t.Field("m_seconds", &AutoDestroy::m_seconds);
}
