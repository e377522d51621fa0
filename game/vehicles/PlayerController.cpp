#include "game/vehicles/PlayerController.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneSingleton.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Canvas.h"
#include "game/drawing/LineManager.h"
#include "game/level_flow/LevelManager.h"
#include "game/vehicles/DrillBuilder.h"

engine::Ref<PlayerController> PlayerController::_instance;

void PlayerController::OnWake() { engine::RegisterSingleton(this, _instance); }

void PlayerController::OnStart() {
    if (LineManager* lines = LineManager::Instance())
        lines->OnDrawingLineEnd.Add([this](std::vector<engine::Vec3>& points) { MeshDrillsGenerate(points); });
    if (LevelManager* level = LevelManager::Instance()) level->OnStartLevel.Add([this] { OnSetStartLevelValue(); });
}

void PlayerController::OnPhysicsStep() {
    BeginStep();
    Move(engine::Time::deltaTime());
}

void PlayerController::ToReferencePixels(std::vector<engine::Vec3>& points) {
    const float scale = engine::Canvas::ScaleFactorFor(
        engine::Canvas::kReferenceResolution,
        engine::Vec2(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())));
    if (!(scale > 0.0f)) return;
    for (engine::Vec3& p : points) p = engine::Vec3(p.x / scale, p.y / scale, p.z);
}

void PlayerController::MeshDrillsGenerate(std::vector<engine::Vec3>& points) {
    ToReferencePixels(points);
    DrillBuilder::MeshDrillsGenerate(points, m_drills, m_maskSpawn, sceneObject(), DrillBuilder::Mounting::Set);
}

engine::Routine PlayerController::SpeedUp(float speedBoost) {
    // The routine runs on the caller's component: hold this vehicle weakly.
    engine::Ref<PlayerController> self(this);
    m_speed += speedBoost;
    co_await engine::WaitSeconds{0.75f};
    if (PlayerController* p = self.get()) p->m_speed -= speedBoost;
}

void PlayerController::OnContactBegin(engine::Collider& other) {
    if (other.CompareTag("obstacle")) {
        m_rotateSpeed = 0;
        engine::Device::Vibrate();
    }
    if (other.CompareTag("ground")) {
        ShowDug(other.sceneObject());
        SetParticleActive(true);
    }
}

void PlayerController::OnContactStay(engine::Collider& other) {
    if (other.CompareTag("obstacle")) {
        m_rotateSpeed = 0;
        engine::Device::Vibrate();
    }
}

void PlayerController::Describe(engine::TypeBuilder<PlayerController>& t) {
    t.Field("m_drills", &PlayerController::m_drills);
    t.Field("m_drillSpawnCentre", &PlayerController::m_drillSpawnCentre);
    t.Field("m_maskSpawn", &PlayerController::m_maskSpawn);
    t.Field("m_particle", &PlayerController::m_particle);
    t.Field("m_rotateSpeed", &PlayerController::m_rotateSpeed);
    t.Field("m_speed", &PlayerController::m_speed);
    t.Field("m_isStartLevel", &PlayerController::m_isStartLevel);
}
