/*
 * Registers itself as the shared instance on wake and looks up the camera on its own object.
 */
#include "game/level_flow/CameraController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/SceneSingleton.h"

engine::Ref<CameraController> CameraController::_instance;

void CameraController::OnWake() {
    engine::RegisterSingleton(this, _instance);
    // Cached in either branch.
    m_camera = sceneObject().GetComponent<engine::Camera>();
}
