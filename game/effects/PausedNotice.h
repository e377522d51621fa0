#pragma once
// Shows its notice object while the engine is paused (the window is in the background).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

class PausedNotice : public engine::Component {
public:
    void OnUpdate() override;
    static void Describe(engine::TypeBuilder<PausedNotice>& t);

private:
    engine::Ref<engine::SceneObject> m_notice;
};
