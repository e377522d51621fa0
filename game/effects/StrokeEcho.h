#pragma once
// Draws the stroke being drawn once more on top of the user interface, so it shows crisp on
// the drawing tray (whose fill covers the scene, and so the line drawn in the scene). Once a
// stroke is finished (the panel clears its line on release), it stays on the tray, faded,
// until the next stroke begins, so the player sees what the drill was made from. A tap (a
// stroke of one point, which builds no drill) leaves the kept stroke as it is. Nothing shows
// while the drawing panel is hidden. The tray's dotted hint steps aside while a stroke shows.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LineRenderer.h"

class StrokeEcho : public engine::Component {
public:
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDrawGui() override;
    // The finished stroke kept on the tray, in screen pixels (empty: none).
    const std::vector<engine::Vec2>& keptStroke() const { return m_kept; }
    static void Describe(engine::TypeBuilder<StrokeEcho>& t);

private:
    // The line's points on the screen now, into `out`.
    void ScreenPoints(std::vector<engine::Vec2>& out) const;
    void DrawStroke(const std::vector<engine::Vec2>& points, engine::Color color) const;

    engine::Ref<engine::LineRenderer> m_line;
    engine::Ref<engine::SceneObject> m_panel;  // the drawing panel
    engine::Ref<engine::SceneObject> m_hint;   // the tray's dotted hint: hidden once a stroke shows
    engine::Color m_color{1, 1, 1, 1};
    float m_width = 18.0f;                             // in the canvas's reference units (1920 tall)
    engine::Color m_keptColor{0.46f, 0.53f, 0.6f, 1};  // the finished stroke: faded into the tray

    std::vector<engine::Vec2> m_live;  // the stroke as drawn so far (last frame's)
    std::vector<engine::Vec2> m_kept;
    std::vector<engine::Vec2> m_scratch;
};
