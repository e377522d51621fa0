/*
 * Turns finished strokes into the player's drills and drives the vehicle in physics steps. OnStart
 * hooks the vehicle up to the stroke and level-start events, skipping either one whose manager
 * does not exist at that moment. Each stroke then goes through ToReferencePixels and on to
 * DrillBuilder, both of which rewrite the list in place. OnPhysicsStep calls Move, which does
 * nothing until the start flag is on.
 */
#include "game/vehicles/PlayerController.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneSingleton.h"
#include "engine/ui/Canvas.h"
#include "game/drawing/LineManager.h"
#include "game/level_flow/LevelManager.h"
#include "game/vehicles/DrillBuilder.h"

engine::Ref<PlayerController> PlayerController::_instance;

void PlayerController::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void PlayerController::OnStart() {
    if (LineManager* lines = LineManager::Instance())
        lines->OnDrawingLineEnd.Add(
            [this](std::vector<engine::Vec3>& points) { MeshDrillsGenerate(points); });
    if (LevelManager* level = LevelManager::Instance())
        level->OnStartLevel.Add([this] { OnSetStartLevelValue(); });
}

void PlayerController::OnPhysicsStep() {
    BeginStep();
    Move(engine::Time::deltaTime());
}

void PlayerController::ToReferencePixels(std::vector<engine::Vec3>& points) {
    const float scale = engine::Canvas::ScaleFactorFor(
        engine::Canvas::kReferenceResolution, engine::Vec2(static_cast<float>(engine::Screen::width()),
                                                           static_cast<float>(engine::Screen::height())));
    // The negated test also catches NaN; the points then stay in screen pixels. At scale 0.5 the
    // point (100, 200) becomes (200, 400).
    if (!(scale > 0.0f)) return;
    for (engine::Vec3& p : points) p = engine::Vec3(p.x / scale, p.y / scale, p.z);
}

void PlayerController::MeshDrillsGenerate(std::vector<engine::Vec3>& points) {
    ToReferencePixels(points);
    DrillBuilder::MeshDrillsGenerate(points, m_drills, m_maskSpawn, sceneObject(),
                                     DrillBuilder::Mounting::Set);
}

engine::Routine PlayerController::SpeedUp(float speedBoost) {
    // The routine runs on the caller's component: hold this vehicle weakly.
    engine::Ref<PlayerController> self(this);
    // The boost is added and later subtracted, not saved and restored, so overlapping boosts
    // stack: from speed 1, two boosts of 2 give 5, then 3, then 1 again.
    m_speed += speedBoost;
    co_await engine::WaitSeconds{0.75f};
    if (PlayerController* p = self.get()) p->m_speed -= speedBoost;
}

void PlayerController::Describe(engine::TypeBuilder<PlayerController>& t) {
    DescribeRig(t, {RigField::Drills, RigField::DrillSpawnCentre, RigField::MaskSpawn, RigField::Particle,
                    RigField::RotateSpeed, RigField::Speed, RigField::IsStartLevel});
}
