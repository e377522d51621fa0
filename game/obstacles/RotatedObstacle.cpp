/*
 * Turns the object by speed times frame time: at 200 degrees per second, a 0.02 s frame adds 4
 * degrees.
 */
#include "game/obstacles/RotatedObstacle.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

void RotatedObstacle::OnUpdate() {
    transform().Rotate(engine::Vec3(0, 0, 1), m_rotateSpeed * engine::Time::deltaTime(), engine::Space::Self);
}

void RotatedObstacle::Describe(engine::TypeBuilder<RotatedObstacle>& t) {
    t.Field("m_rotateSpeed", &RotatedObstacle::m_rotateSpeed);
}
