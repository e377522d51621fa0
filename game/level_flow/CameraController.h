/*
 * Gives access to the camera through a static instance; both references are filled in OnWake, so
 * code that runs earlier must not count on either.
 */
#pragma once
// Exposes the scene's camera to the other managers.
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

class CameraController : public engine::Component {
public:
    static CameraController* Instance() { return _instance.get(); }
    engine::Camera* camera() const { return m_camera.get(); }

    void OnWake() override;

    static void Describe(engine::TypeBuilder<CameraController>& t) {}

private:
    static engine::Ref<CameraController> _instance;
    engine::Ref<engine::Camera> m_camera;
};
