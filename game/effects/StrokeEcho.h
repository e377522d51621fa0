#pragma once
// Draws the stroke being drawn once more on top of the user interface, so it shows crisp on
// the drawing tray (whose fill covers the scene, and so the line drawn in the scene).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LineRenderer.h"

class StrokeEcho : public engine::Component {
public:
    void OnDrawGui() override;
    static void Describe(engine::TypeBuilder<StrokeEcho>& t);

private:
    engine::Ref<engine::LineRenderer> m_line;
    engine::Color m_color{1, 1, 1, 1};
    float m_width = 18.0f;  // in the canvas's reference units (1920 tall)
};
