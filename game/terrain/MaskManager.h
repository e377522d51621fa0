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
//
// The manager keeps its masks' world positions and, for each run of kGroupSize masks in child
// order, the box around them: a frame tests the boxes and looks at the masks of only those that
// may reach above the line (the top rows), not at every mask of the pool. It sees a move of the
// pool's own object by itself; code that moves single masks of the pool calls
// MasksMoved() before the next frame.
#include <cstddef>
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
    // Takes every mask's position anew (after code other than the manager moved masks).
    void MasksMoved();

    // Masks in one group of the first test.
    static constexpr size_t kGroupSize = 64;

    static void Describe(engine::TypeBuilder<MaskManager>& t) {}

private:
    engine::Ref<engine::Camera> m_camera;
    std::vector<engine::Ref<engine::SpriteMask>> m_maskObjects;
    float m_yPos = 0.0f;
    long m_recycled = 0;
    // The masks' world positions, as their transforms last gave them, and each group's box.
    std::vector<engine::Vec3> m_positions;
    struct Box {
        engine::Vec3 min{0.0f}, max{0.0f};
    };
    std::vector<Box> m_boxes;
    engine::Mat4 m_poolMatrix{0.0f};  // the pool object's world matrix the positions were taken under
    void TakeGroupBox(size_t group);
    static engine::Ref<MaskManager> _instance;
};
