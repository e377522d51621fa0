#include "game/terrain/MaskManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SceneSingleton.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/level_flow/CameraController.h"

engine::Ref<MaskManager> MaskManager::_instance;

void MaskManager::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void MaskManager::OnStart() {
    if (CameraController* cc = CameraController::Instance()) m_camera = cc->camera();
    if (!m_camera) engine::Log::Error("MaskManager '{}': no camera to recycle the masks against", name());

    m_maskObjects.clear();
    std::vector<engine::Collider*> colliders;
    const auto& children = transform().children();
    m_maskObjects.reserve(children.size());
    colliders.reserve(children.size());
    for (engine::Transform* child : children) {
        engine::SceneObject& obj = child->sceneObject();
        auto* mask = obj.GetComponent<engine::SpriteMask>();
        if (!mask) {
            // A broken template: leave the object out of the pool rather than move half a cell.
            engine::Log::Error("MaskManager '{}': child '{}' has no SpriteMask; it is not recycled", name(),
                               obj.name());
            continue;
        }
        m_maskObjects.emplace_back(mask);
        colliders.push_back(obj.GetComponent<engine::BoxCollider>());
    }

    // Masks never collide with one another: every pair of the pool ignored, as one set.
    engine::Physics::IgnoreCollisionsWithin(colliders);

    m_yPos = m_maskObjects.empty() ? 0.0f
                                   : m_maskObjects.back()->transform().localPosition().y -
                                         m_maskObjects.front()->transform().localPosition().y;
    engine::Log::Info("mask pool '{}': {} cells, recycled {:.2f} units lower", name(), m_maskObjects.size(), -m_yPos);
}

void MaskManager::OnDestroy() {
    if (!m_maskObjects.empty()) engine::Log::Info("mask pool '{}': {} cells recycled", name(), m_recycled);
}

void MaskManager::OnUpdate() {
    engine::Camera* camera = m_camera.get();
    if (!camera) return;
    // The camera is asked once per frame; each mask is then one comparison.
    const engine::Camera::ViewportHeightTest above = camera->AboveViewportHeight(kRecycleViewportHeight);
    for (const engine::Ref<engine::SpriteMask>& ref : m_maskObjects) {
        engine::SpriteMask* mask = ref.get();
        if (!mask) continue;  // destroyed by someone else; the rest of the pool still works
        engine::Transform& t = mask->transform();
        engine::Vec3 p = t.position();
        if (!above.Above(p)) continue;
        p.y += m_yPos;
        t.SetPosition(p);
        ++m_recycled;
        mask->SetEnabled(false);
    }
}
