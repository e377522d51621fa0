#pragma once
// A block with hit points: every hit by a vehicle costs a point and knocks the
// vehicle back up; when the points run out it shatters into flying pieces.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class VehicleRig;

class DestructibleObstacle : public engine::Component {
public:
    // How far a hit pushes the vehicle back up, in world units.
    static constexpr float kKnockBack = 0.12f;

    int hp() const { return m_hp; }

    void OnContactBegin(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<DestructibleObstacle>& t);

private:
    // One hit by `vehicle`, whose spin comes back through `rig` when the obstacle shatters.
    void Hit(engine::SceneObject& vehicle, VehicleRig* rig);

    int m_hp = 5;
};
