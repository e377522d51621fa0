/*
 * Turns physics contacts into brush strokes on one shared SpriteCleaner. A contact's begin opens a
 * stroke record for a vehicle, each stay projects the vehicle onto the quad and paints from the
 * record's last point, and the end drops the record. The cleaner remembers only one previous
 * position, so each record keeps its own and restores it before painting.
 */
#include "game/terrain/WaterPocket.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/VehicleTags.h"

namespace {

bool IsVehicle(const engine::Collider& c) {
    return IsVehicleTag(c.tag());
}

}  // namespace

void WaterPocket::OnStart() {
    // Both vehicles may be inside at once: the first contact allocates nothing.
    m_strokes.reserve(2);
    if (SpriteCleaner* cleaner = m_cleaner.get()) cleaner->Init(DrawState::Clean);
}

void WaterPocket::OnContactBegin(engine::Collider& other) {
    if (!IsVehicle(other)) return;
    Stroke s;
    s.vehicle = &other;
    m_strokes.push_back(s);
}

void WaterPocket::OnContactStay(engine::Collider& other) {
    SpriteCleaner* cleaner = m_cleaner.get();
    if (!cleaner) return;
    // Strokes are matched by collider address; a collider that opened no stroke, such as a
    // non-vehicle, ends here.
    auto it = std::find_if(m_strokes.begin(), m_strokes.end(),
                           [&](const Stroke& s) { return s.vehicle == &other; });
    if (it == m_strokes.end()) return;
    const SpriteCleaner::Hit hit = HitUnder(other);
    // Off the quad the record stays unchanged, so the next point on it is joined to the last one
    // painted.
    if (!hit.collider) return;
    // The first point of a stroke is a dab; every later one joins it to the previous point.
    cleaner->SetCleanerEnable(it->started);
    // Must come before CleanSprite, since the other vehicle may have moved the cleaner's position
    // in between.
    if (it->started) cleaner->SetStartPosition(it->last);
    cleaner->CleanSprite(hit);
    it->started = true;
    it->last = hit;
}

void WaterPocket::OnContactEnd(engine::Collider& other) {
    std::erase_if(m_strokes, [&](const Stroke& s) { return s.vehicle == &other; });
}

float WaterPocket::WaterLeftPercent() const {
    const SpriteCleaner* cleaner = m_cleaner.get();
    return cleaner ? cleaner->CurrentWaterVisiblePixelsPercent() : 0.0f;
}

SpriteCleaner::Hit WaterPocket::HitUnder(const engine::Collider& vehicle) const {
    const engine::Vec3 local = transform().InverseTransformPoint(vehicle.bounds().center);
    // The unit quad spans -0.5 to 0.5 locally, so local (0.25, -0.5) becomes (0.75, 0). Depth is
    // ignored.
    const engine::Vec2 uv(local.x + 0.5f, local.y + 0.5f);
    SpriteCleaner::Hit hit;
    hit.textureCoord = uv;
    if (uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f)
        hit.collider = sceneObject().GetComponent<engine::Collider>();
    return hit;
}

void WaterPocket::Describe(engine::TypeBuilder<WaterPocket>& t) {
    t.Field("m_cleaner", &WaterPocket::m_cleaner);
}
