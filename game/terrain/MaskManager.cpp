#include "game/terrain/MaskManager.h"

#include <algorithm>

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
    MasksMoved();
    engine::Log::Info("mask pool '{}': {} cells, recycled {:.2f} units lower", name(), m_maskObjects.size(),
                      -m_yPos);
}

void MaskManager::OnDestroy() {
    if (!m_maskObjects.empty()) engine::Log::Info("mask pool '{}': {} cells recycled", name(), m_recycled);
}

void MaskManager::MasksMoved() {
    m_positions.resize(m_maskObjects.size());
    for (size_t i = 0; i < m_maskObjects.size(); ++i) {
        engine::SpriteMask* mask = m_maskObjects[i].get();
        m_positions[i] = mask ? mask->transform().position() : engine::Vec3(0.0f);
    }
    m_boxes.resize((m_maskObjects.size() + kGroupSize - 1) / kGroupSize);
    for (size_t g = 0; g < m_boxes.size(); ++g) TakeGroupBox(g);
    m_poolMatrix = transform().localToWorldMatrix();
}

void MaskManager::TakeGroupBox(size_t group) {
    const size_t first = group * kGroupSize, end = std::min(first + kGroupSize, m_positions.size());
    Box b{m_positions[first], m_positions[first]};
    for (size_t i = first + 1; i < end; ++i) {
        b.min = glm::min(b.min, m_positions[i]);
        b.max = glm::max(b.max, m_positions[i]);
    }
    m_boxes[group] = b;
}

void MaskManager::OnUpdate() {
    engine::Camera* camera = m_camera.get();
    if (!camera || m_maskObjects.empty()) return;
    // The whole pool moved (the positions are all stale then): take them anew.
    if (m_positions.size() != m_maskObjects.size() || transform().localToWorldMatrix() != m_poolMatrix)
        MasksMoved();
    // The camera is asked once per frame; each group is then one box test, and each mask of a
    // group that may reach the line one comparison.
    const engine::Camera::ViewportHeightTest above = camera->AboveViewportHeight(kRecycleViewportHeight);
    for (size_t g = 0; g < m_boxes.size(); ++g) {
        if (!above.MayBeAboveIn(m_boxes[g].min, m_boxes[g].max)) continue;
        const size_t first = g * kGroupSize, end = std::min(first + kGroupSize, m_maskObjects.size());
        bool moved = false;
        for (size_t i = first; i < end; ++i) {
            if (!above.Above(m_positions[i])) continue;
            engine::SpriteMask* mask = m_maskObjects[i].get();
            if (!mask) continue;  // destroyed by someone else; the rest of the pool still works
            engine::Transform& t = mask->transform();
            engine::Vec3 p = m_positions[i];
            p.y += m_yPos;
            t.SetPosition(p);
            m_positions[i] = t.position();
            moved = true;
            ++m_recycled;
            mask->SetEnabled(false);
        }
        if (moved) TakeGroupBox(g);
    }
}
