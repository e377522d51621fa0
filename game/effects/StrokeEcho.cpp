#include "game/effects/StrokeEcho.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"
#include "game/drawing/LineManager.h"

void StrokeEcho::ScreenPoints(std::vector<engine::Vec2>& out) const {
    out.clear();
    engine::LineRenderer* line = m_line.get();
    engine::Camera* cam = engine::Camera::main();
    if (!line || !cam || !line->isActiveAndEnabled()) return;
    for (engine::Vec3 p : line->positions()) {
        engine::Vec3 w = line->useWorldSpace() ? p : line->transform().TransformPoint(p);
        engine::Vec3 s = cam->WorldToScreenPoint(w);
        out.emplace_back(s.x, s.y);
    }
}

void StrokeEcho::OnStart() {
    // Room for a stroke as long as the panel keeps room for, so echoing it never allocates.
    m_live.reserve(LineManager::kStrokeReserve);
    m_kept.reserve(LineManager::kStrokeReserve);
    m_scratch.reserve(LineManager::kStrokeReserve);
}

void StrokeEcho::OnLateUpdate() {
    // The panel empties its line on the release; the stroke it showed until then is kept.
    // The lists trade storage, so a frame allocates only when a stroke outgrows them.
    ScreenPoints(m_scratch);
    if (m_scratch.empty() && m_live.size() >= 2) m_kept = m_live;
    // A new stroke replaces it once it is more than a tap.
    if (m_scratch.size() >= 2) m_kept.clear();
    m_live.swap(m_scratch);
    if (engine::SceneObject* hint = m_hint.get()) {
        bool show = m_live.empty() && m_kept.empty();
        if (hint->activeSelf() != show) hint->SetActive(show);
    }
}

void StrokeEcho::DrawStroke(const std::vector<engine::Vec2>& pts, engine::Color color) const {
    if (pts.empty()) return;
    engine::Engine* e = engine::Engine::Current();
    float scale = std::min(e->screenWidth() / 1080.0f, e->screenHeight() / 1920.0f);
    float r = std::max(1.0f, m_width * scale * 0.5f);
    auto dot = [&](engine::Vec2 c) {
        engine::Quad2D q;
        q.min = c - engine::Vec2(r);
        q.max = c + engine::Vec2(r);
        q.color = color;
        q.cornerRadius = r;
        e->drawList2D().Add(q);
    };
    // Round dots a third of the width apart make a smooth line with round ends and joints.
    engine::Vec2 prev = pts[0];
    dot(prev);
    for (size_t i = 1; i < pts.size(); ++i) {
        engine::Vec2 next = pts[i];
        float len = glm::length(next - prev);
        int steps = std::min(400, static_cast<int>(std::ceil(len / (r * 0.6f))));
        for (int k = 1; k <= steps; ++k) dot(prev + (next - prev) * (static_cast<float>(k) / steps));
        prev = next;
    }
}

void StrokeEcho::OnDrawGui() {
    if (engine::SceneObject* panel = m_panel.get(); panel && !panel->activeInHierarchy()) return;
    // The dots overlap, so a see-through colour would build up where they do: the kept stroke
    // has an opaque colour of its own, the stroke's blended into the tray's.
    DrawStroke(m_kept, m_keptColor);
    ScreenPoints(m_scratch);
    DrawStroke(m_scratch, m_color);
}

void StrokeEcho::Describe(engine::TypeBuilder<StrokeEcho>& t) {
    t.Field("m_line", &StrokeEcho::m_line);
    t.Field("m_panel", &StrokeEcho::m_panel);
    t.Field("m_hint", &StrokeEcho::m_hint);
    t.Field("m_color", &StrokeEcho::m_color);
    t.Field("m_width", &StrokeEcho::m_width);
    t.Field("m_keptColor", &StrokeEcho::m_keptColor);
}
