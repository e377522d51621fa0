/*
 * Turns contacts with tagged vehicles into hits: the contact handler picks the rig to go with the
 * tag, and Hit takes a point, shatters the obstacle if needed and moves the vehicle up either way.
 */
#include "game/obstacles/DestructibleObstacle.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/obstacles/ColorObstacle.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"
#include "game/vehicles/VehicleTags.h"

void DestructibleObstacle::Hit(engine::SceneObject& vehicle, VehicleRig* rig) {
    --m_hp;
    // Zero points still stand, because the test is for below zero: from 5, five hits leave 0 and
    // the sixth gives -1 and shatters it.
    if (m_hp < 0) {
        if (auto* slicer = sceneObject().GetComponent<ColorObstacle>()) slicer->DestroyMesh();
        if (rig) rig->SetMRotateSpeed(VehicleRig::kRestoredRotateSpeed);
        sceneObject().SetActive(false);
    }
    engine::Transform& t = vehicle.transform();
    t.SetPosition(t.position() + engine::Vec3(0.0f, kKnockBack, 0.0f));
}

void DestructibleObstacle::OnContactBegin(engine::Collider& other) {
    if (IsPlayerTag(other.tag())) {
        Hit(other.sceneObject(), PlayerController::Instance());
        engine::Device::Vibrate();
    }
    if (other.tag() == kBotTag) Hit(other.sceneObject(), BotController::Instance());
}

void DestructibleObstacle::Describe(engine::TypeBuilder<DestructibleObstacle>& t) {
    t.Field("m_hp", &DestructibleObstacle::m_hp);
}
