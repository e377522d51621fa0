/*
 * Draws the race gauge: an upright track with the start at the top, a flag at the finish and a dot
 * for each vehicle. OnUpdate decides whether it shows, which is from the race start until the
 * decision, and eases its opacity; OnDrawGui uses that state and asks the race clock for both
 * progress values. Margins and sizes are in reference canvas units and go through one common
 * scale. Both steps take the track from the same rectangle, so the area tested for vehicles
 * follows what is drawn.
 */
#include "game/level_flow/RaceProgress.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Canvas.h"
#include "game/level_flow/RaceClock.h"
#include "game/level_flow/VehicleView.h"

namespace {

float CanvasScale() {
    engine::Rect screen = engine::Canvas::ScreenRect();
    return engine::Canvas::ScaleFactorFor(engine::Canvas::kReferenceResolution, screen.size());
}

}  // namespace

engine::Rect RaceProgress::TrackRect() const {
    engine::Rect screen = engine::Canvas::ScreenRect();
    float s = CanvasScale();
    float bottom = m_bottomMargin * s;
    // The tray's rectangle is already in screen units, so its top edge is added unscaled and the
    // track starts above it.
    if (const engine::RectTransform* tray = m_tray.get()) bottom += tray->screenRect().yMax();
    float top = screen.yMax() - m_topMargin * s;
    float cx = screen.xMax() - m_rightMargin * s;
    float w = m_width * s;
    // When the margins and the tray leave no room, the height is 0 instead of negative.
    return {cx - w * 0.5f, bottom, w, std::max(0.0f, top - bottom)};
}

float RaceProgress::DotY(float progress) const {
    engine::Rect r = TrackRect();
    // Screen y grows upwards, so progress is taken off the top: on a track from 200 to 600, a
    // progress of 0.25 puts the dot at 500.
    return r.yMax() - r.height * std::clamp(progress, 0.0f, 1.0f);
}

void RaceProgress::OnUpdate() {
    RaceClock* clock = RaceClock::Instance();
    m_shown = clock && clock->started() && !clock->decided();
    if (!m_shown) return;
    // Faded while a vehicle (body or drills) overlaps the track or its dots.
    engine::Rect area = TrackRect();
    // A little more than a dot's radius, which is 0.5 of its size, so dots at either end of the
    // track are covered too.
    float pad = m_dotSize * CanvasScale() * 0.6f;
    area = {area.x - pad, area.y - pad, area.width + 2 * pad, area.height + 2 * pad};
    bool covering = vehicle_view::AnyVehicleOver(area);
    float target = covering ? m_fadedAlpha : 1.0f;
    // Exponential easing that depends on elapsed time and not on the frame rate: after 0.12 s
    // about 63% of the gap to the target is closed.
    float k = 1.0f - std::exp(-engine::Time::deltaTime() / 0.12f);
    m_alpha += (target - m_alpha) * k;
}

void RaceProgress::OnDrawGui() {
    RaceClock* clock = RaceClock::Instance();
    if (!m_shown || !clock) return;
    engine::DrawList2D& list = engine::Engine::Current()->drawList2D();
    float s = CanvasScale();
    engine::Rect r = TrackRect();
    auto quad = [&](engine::Vec2 mn, engine::Vec2 mx, engine::Color c, float radius) {
        engine::Quad2D q;
        q.min = mn;
        q.max = mx;
        // Each piece of the gauge is drawn through this helper, so the whole gauge fades together.
        c.a *= m_alpha;
        q.color = c;
        q.cornerRadius = radius;
        list.Add(q);
    };
    float cx = r.center().x;
    // The track with a light edge, so it reads on dark tunnels and light ground alike.
    float edge = 3.0f * s;
    quad(r.min() - engine::Vec2(edge), r.max() + engine::Vec2(edge), {1, 1, 1, 0.55f}, r.width * 0.5f + edge);
    quad(r.min(), r.max(), {0.05f, 0.09f, 0.14f, 0.8f}, r.width * 0.5f);
    // The start: a bar across the top.
    float bar = 30.0f * s, barH = 6.0f * s;
    quad({cx - bar * 0.5f, r.yMax() - barH * 0.5f}, {cx + bar * 0.5f, r.yMax() + barH * 0.5f},
         {1, 1, 1, 0.9f}, barH * 0.5f);
    // The finish: a small chequered flag, four squares by two.
    float sq = 10.0f * s;
    // Centres the flag, 4 squares wide and 2 high, on the track's lower end.
    engine::Vec2 flag(cx - 2 * sq, r.y - sq);
    quad(flag - engine::Vec2(edge), flag + engine::Vec2(4 * sq, 2 * sq) + engine::Vec2(edge),
         {0.05f, 0.09f, 0.14f, 0.9f}, edge);
    // Only squares with an even row plus column are drawn; the dark backing shows through as the
    // others.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            if ((row + col) % 2 == 0)
                quad(flag + engine::Vec2(col * sq, row * sq),
                     flag + engine::Vec2((col + 1) * sq, (row + 1) * sq), {1, 1, 1, 1}, 0);
    // The dots: the bot's under the player's, each in a white ring.
    auto dot = [&](float progress, engine::Color c) {
        float y = DotY(progress);
        float d = m_dotSize * s * 0.5f, ring = d + 4.0f * s;
        // A corner radius of half the side turns the square into a circle.
        quad({cx - ring, y - ring}, {cx + ring, y + ring}, {1, 1, 1, 1}, ring);
        quad({cx - d, y - d}, {cx + d, y + d}, c, d);
    };
    dot(clock->botProgress(), m_botColor);
    dot(clock->playerProgress(), m_playerColor);
}

void RaceProgress::Describe(engine::TypeBuilder<RaceProgress>& t) {
    t.Field("m_tray", &RaceProgress::m_tray);
    t.Field("m_width", &RaceProgress::m_width);
    t.Field("m_dotSize", &RaceProgress::m_dotSize);
    t.Field("m_rightMargin", &RaceProgress::m_rightMargin);
    t.Field("m_topMargin", &RaceProgress::m_topMargin);
    t.Field("m_bottomMargin", &RaceProgress::m_bottomMargin);
    t.Field("m_fadedAlpha", &RaceProgress::m_fadedAlpha);
    t.Field("m_playerColor", &RaceProgress::m_playerColor);
    t.Field("m_botColor", &RaceProgress::m_botColor);
}
