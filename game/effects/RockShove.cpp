/*
 * Splits the shove between two callbacks that share m_targetX. Contacts only choose where the rock
 * should end up, from the x span of the vehicle's boxes, and the frame update eases the rock there
 * and rolls it. The slide therefore carries on after the contact ends, until the target is
 * reached.
 */
#include "game/effects/RockShove.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/VehicleTags.h"

void RockShove::OnStart() {
    m_targetX = transform().position().x;
    m_started = true;
}

void RockShove::OnContactStay(engine::Collider& other) {
    if (!IsVehicleTag(other.tag())) return;
    // A contact can come before the start callback; the target must hold the rock's own x before
    // it is compared below.
    if (!m_started) OnStart();
    // The tunnel is as wide as the vehicle's trigger boxes.
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    // Read in place: a list of the boxes on every step of a stay would allocate.
    for (const auto& component : other.sceneObject().components()) {
        auto* box = dynamic_cast<engine::BoxCollider*>(component.get());
        if (!box || box->destroyed()) continue;
        engine::Bounds b = box->bounds();
        lo = std::min(lo, b.min().x);
        hi = std::max(hi, b.max().x);
    }
    // With no live box the limits are still crossed, and there is no tunnel to leave.
    if (lo > hi) return;
    float half = 0.0f;
    if (auto* mine = sceneObject().GetComponent<engine::BoxCollider>()) half = mine->bounds().extents.x;
    float x = transform().position().x, centre = (lo + hi) * 0.5f;
    // For boxes spanning -1 to 1 and a rock at 0.3 with half width 0.4, the rock goes right, to 1
    // + 0.4 + 0.06 = 1.46.
    bool right = std::abs(x - centre) > 0.01f ? x > centre : centre >= 0.0f;
    float target = right ? hi + half + m_clearance : lo - half - m_clearance;
    // Never back into the tunnel: a narrower drill later leaves the rock where it is.
    if (right ? target > m_targetX : target < m_targetX) m_targetX = target;
}

void RockShove::OnUpdate() {
    if (!m_started) return;
    engine::Vec3 p = transform().position();
    float gap = m_targetX - p.x;
    if (std::abs(gap) < 1e-4f) return;
    float dt = engine::Time::deltaTime();
    float k = m_slideSeconds > 0 ? 1.0f - std::exp(-dt / m_slideSeconds) : 1.0f;
    // An exponential approach never quite arrives, so the last 0.002 units are taken in one step.
    float step = std::abs(gap) < 0.002f ? gap : gap * k;
    transform().SetPosition({p.x + step, p.y, p.z});
    transform().Rotate(engine::Vec3(0, 0, 1), -step * m_rollPerUnit, engine::Space::World);
}

void RockShove::Describe(engine::TypeBuilder<RockShove>& t) {
    t.Field("m_clearance", &RockShove::m_clearance);
    t.Field("m_slideSeconds", &RockShove::m_slideSeconds);
    t.Field("m_rollPerUnit", &RockShove::m_rollPerUnit);
}
