#include "game/obstacles/Diamond.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/PlayerController.h"
#include "game/vehicles/VehicleTags.h"

void Diamond::OnStart() {
    m_player = PlayerController::Instance();
}

void Diamond::OnContactBegin(engine::Collider& other) {
    if (!IsPlayerTag(other.tag())) return;
    PlayerController* player = m_player.get();
    if (!player) return;  // no player vehicle in the scene
    player->SetMRotateSpeed(VehicleRig::kRestoredRotateSpeed);
    StartRoutine(player->SpeedUp(kSpeedBoost));
    StartRoutine(SetActiveByTime());
}

void Diamond::OnContactStay(engine::Collider& other) {
    if (!IsPlayerTag(other.tag())) return;
    // Drifts towards the vehicle at one unit per second; lands on it when closer than a step.
    engine::Transform& t = transform();
    engine::Vec3 target = other.sceneObject().transform().position();
    engine::Vec3 d = target - t.position();
    float step = engine::Time::deltaTime();
    float len = glm::length(d);
    t.SetPosition(len <= step || len == 0.0f ? target : t.position() + d / len * step);
}

engine::Routine Diamond::SetActiveByTime() {
    co_await engine::WaitSeconds{1.0f};
    sceneObject().SetActive(false);
}
