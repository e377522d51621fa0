#pragma once
// The recycled pool of mask objects that shows the dug tunnels.
//
// The pool is the set of direct children of this component's scene object, top row first. Each
// carries a SpriteMask (off while the ground there is untouched, on once a vehicle has dug it) and a
// BoxCollider. Every frame, masks whose centre has risen more than 5 % of the view's height above
// its top edge are moved down by the pool's height and switched off again, so the few hundred
// objects of the pool stand for an endless field of fresh ground below the vehicles.
//
// The manager's object must be neither scaled nor rotated: the pool height is measured in its
// local space and applied as a world-space move.
//
// The log gets the pool's size once at start and the number of recycled masks when the pool
// ends, not a line per mask (a race recycles hundreds).
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteMask.h"

class MaskManager : public engine::Component {
public:
    // A mask is recycled once its viewport height is strictly greater than this.
    static constexpr float kRecycleViewportHeight = 1.05f;

    static MaskManager* Instance() { return _instance.get(); }
    engine::Camera* MCamera() const { return m_camera.get(); }
    // Local height of the last child minus that of the first (negative for a top-first pool).
    float MYPos() const { return m_yPos; }

    // The pool in child order (read by tests and tools).
    const std::vector<engine::Ref<engine::SpriteMask>>& maskObjects() const { return m_maskObjects; }

    void OnWake() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    // Masks recycled since the start.
    long recycled() const { return m_recycled; }

    static void Describe(engine::TypeBuilder<MaskManager>& t) {}

private:
    engine::Ref<engine::Camera> m_camera;
    std::vector<engine::Ref<engine::SpriteMask>> m_maskObjects;
    float m_yPos = 0.0f;
    long m_recycled = 0;
    static engine::Ref<MaskManager> _instance;
};
