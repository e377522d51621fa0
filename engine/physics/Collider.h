#pragma once
// Base of the collision shapes. Contact callbacks receive the other Collider.
//
// A collider takes part in the scene's physics world while it is enabled on an active
// object. It belongs to the nearest rigid body on its object or on one of its parents
// (a compound body); without one it is static, and may still be moved by setting its
// transform.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct ColliderProxy;
class PairRules;
}  // namespace detail

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool t);
    // World-space box around the shape.
    virtual Bounds bounds() const = 0;

    // The rigid body this collider belongs to (on its object or a parent); null when static
    // or not in a physics world.
    class Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<Collider>& t);

protected:
    // Tells the physics world that the shape changed (size, centre, trigger switch).
    void ShapeChanged();
    bool m_isTrigger = false;

private:
    friend class PhysicsWorld;
    friend struct Physics;
    friend class detail::PairRules;
    uint32_t m_physicsId;         // key of ignored pairs; never reused
    uint32_t m_ignoredPairs = 0;  // pairs with this collider in the ignore set
    // Sets this collider belongs to whose members ignore one another (sorted; usually 0 or 1).
    // The membership lives here only, so a destroyed member leaves nothing behind.
    std::vector<uint32_t> m_ignoreGroups;
    bool SharesIgnoreGroup(const Collider& other) const;
    PhysicsWorld* m_world = nullptr;  // set while in a world
    detail::ColliderProxy* m_proxy = nullptr;
};

}  // namespace engine
