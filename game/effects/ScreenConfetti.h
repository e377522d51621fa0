#pragma once
// Confetti over the whole screen, in front of the result menu: paper squares that flutter
// down while the object it follows (the win confetti) is shown. The pieces are screen
// pixels, drawn after the user interface, so the menu never hides them. A layer of the
// interface that must stay in front of them (the win ribbon) is a canvas of its own, switched
// off so that it does not draw itself, and drawn here over the pieces.
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"

class ScreenConfetti : public engine::Component {
public:
    // Bakes the glyph atlases of the layer drawn over the pieces (a switched-off canvas, which
    // nothing else prepares) and makes room for the pieces, at the level's load rather than at
    // the win.
    void OnStart() override;
    void OnUpdate() override;
    void OnDrawGui() override;
    int pieceCount() const { return static_cast<int>(m_pieces.size()); }
    static void Describe(engine::TypeBuilder<ScreenConfetti>& t);

private:
    struct Piece {
        engine::Vec2 position, velocity;  // pixels from the bottom-left, pixels per second
        float size, phase, spin;
        engine::Color color;
    };
    engine::Ref<engine::SceneObject> m_follow;
    engine::Ref<engine::Canvas> m_over;  // drawn over the pieces while its object is shown
    int m_count = 90;
    float m_seconds = 4.0f;  // how long new pieces keep coming
    std::vector<engine::Color> m_colors;

    std::vector<Piece> m_pieces;
    float m_age = -1;  // < 0: not raining
    float m_spawned = 0;
    std::mt19937 m_random{0xc0f1};
};
