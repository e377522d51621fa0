#pragma once
// An obstacle that turns steadily about its own z axis.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class RotatedObstacle : public engine::Component {
public:
    float rotateSpeed() const { return m_rotateSpeed; }
    void OnUpdate() override;
    static void Describe(engine::TypeBuilder<RotatedObstacle>& t);

private:
    float m_rotateSpeed = 200.0f;  // degrees per second
};
