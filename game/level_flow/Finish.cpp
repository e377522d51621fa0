#include "game/level_flow/Finish.h"

#include "engine/core/SceneSingleton.h"
#include "engine/physics/Collider.h"

engine::Ref<Finish> Finish::_instance;

void Finish::OnWake() { engine::RegisterSingleton(this, _instance); }

void Finish::OnContactEnd(engine::Collider& other) {
    const std::string& tag = other.tag();
    if (tag != "Player" && tag != "Bot") return;
    ++m_position;
    OnFinish.Raise(&other.sceneObject(), m_position);
}
