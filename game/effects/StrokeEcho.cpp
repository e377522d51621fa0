#include "game/effects/StrokeEcho.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"

void StrokeEcho::OnDrawGui() {
    engine::LineRenderer* line = m_line.get();
    engine::Camera* cam = engine::Camera::main();
    if (!line || !cam || !line->isActiveAndEnabled() || line->positions().empty()) return;
    engine::Engine* e = engine::Engine::Current();
    float scale = std::min(e->screenWidth() / 1080.0f, e->screenHeight() / 1920.0f);
    float r = std::max(1.0f, m_width * scale * 0.5f);
    auto screen = [&](engine::Vec3 p) {
        engine::Vec3 w = line->useWorldSpace() ? p : line->transform().TransformPoint(p);
        engine::Vec3 s = cam->WorldToScreenPoint(w);
        return engine::Vec2(s.x, s.y);
    };
    auto dot = [&](engine::Vec2 c) {
        engine::Quad2D q;
        q.min = c - engine::Vec2(r);
        q.max = c + engine::Vec2(r);
        q.color = m_color;
        q.cornerRadius = r;
        e->drawList2D().Add(q);
    };
    // Round dots a third of the width apart make a smooth line with round ends and joints.
    const auto& pts = line->positions();
    engine::Vec2 prev = screen(pts[0]);
    dot(prev);
    for (size_t i = 1; i < pts.size(); ++i) {
        engine::Vec2 next = screen(pts[i]);
        float len = glm::length(next - prev);
        int steps = std::min(400, static_cast<int>(std::ceil(len / (r * 0.6f))));
        for (int k = 1; k <= steps; ++k) dot(prev + (next - prev) * (static_cast<float>(k) / steps));
        prev = next;
    }
}

void StrokeEcho::Describe(engine::TypeBuilder<StrokeEcho>& t) {
    t.Field("m_line", &StrokeEcho::m_line);
    t.Field("m_color", &StrokeEcho::m_color);
    t.Field("m_width", &StrokeEcho::m_width);
}
