#pragma once
// Base of the collision shapes. Contact callbacks receive the other Collider.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Collider : public Component {
public:
    bool isTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool t);
    // World-space box around the shape.
    virtual Bounds bounds() const = 0;

    static void Describe(TypeBuilder<Collider>& t);

protected:
    // Tells the physics world that the shape changed (size, centre, trigger switch).
    void ShapeChanged();
    bool m_isTrigger = false;
};

}  // namespace engine
