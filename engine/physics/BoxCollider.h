#pragma once
// A box-shaped collider: centre and size in the object's local space.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vec3 center() const { return m_center; }
    void SetCenter(Vec3 c);
    Vec3 size() const { return m_size; }
    void SetSize(Vec3 s);
    Bounds bounds() const override;

    static void Describe(TypeBuilder<BoxCollider>& t);

private:
    Vec3 m_center{0.0f};
    Vec3 m_size{1.0f};
};

}  // namespace engine
