/*
 * Turns exits from the trigger into places; the count rises before listeners are told, so
 * position() already matches what they receive.
 */
#include "game/level_flow/Finish.h"

#include "engine/core/SceneSingleton.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/VehicleTags.h"

engine::Ref<Finish> Finish::_instance;

void Finish::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void Finish::OnContactEnd(engine::Collider& other) {
    if (!IsVehicleTag(other.tag())) return;
    ++m_position;
    OnFinish.Raise(&other.sceneObject(), m_position);
}
