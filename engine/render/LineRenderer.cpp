/*
 * Keeps a polyline's points behind range-checked access and works out a world-space box from them
 * on every bounds() call, so no stored box can go stale.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Registration.h"
#include "engine/core/Transform.h"

namespace engine {

void LineRenderer::SetPositionCount(int n) {
    m_positions.resize(static_cast<size_t>(n < 0 ? 0 : n), Vec3(0.0f));
}

void LineRenderer::SetPosition(int i, Vec3 p) {
    if (i >= 0 && i < positionCount()) m_positions[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::GetPosition(int i) const {
    return i >= 0 && i < positionCount() ? m_positions[static_cast<size_t>(i)] : Vec3(0.0f);
}

Bounds LineRenderer::bounds() const {
    if (m_positions.empty()) return {transform().position(), Vec3(0.0f)};
    auto world = [&](Vec3 p) { return m_useWorldSpace ? p : transform().TransformPoint(p); };
    // Starting at the first point, not at the origin, keeps the box from stretching to a place the
    // line never visits.
    Bounds b{world(m_positions[0]), Vec3(0.0f)};
    for (const Vec3& p : m_positions) b.Encapsulate(world(p));
    // Half the width on every axis: a width of 0.1 adds 0.05 per side.
    b.extents += Vec3(m_width * 0.5f);
    return b;
}

void LineRenderer::Describe(TypeBuilder<LineRenderer>& t) {
    t.Field("m_positions", &LineRenderer::m_positions);
    t.Field("m_width", &LineRenderer::m_width);
    t.Field("m_color", &LineRenderer::m_color);
    t.Field("m_useWorldSpace", &LineRenderer::m_useWorldSpace);
}

}  // namespace engine
