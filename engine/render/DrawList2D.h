#pragma once
// Screen-space 2D drawing for the user interface and immediate-mode labels.
//
// The UI canvas and OnDrawGui code add quads here during a frame; the render
// device draws them over the scene, in order, and the list is emptied each frame.
// Coordinates are pixels from the bottom-left corner of the screen.
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace engine {

struct Quad2D {
    Vec2 min{0.0f}, max{0.0f};           // pixel rectangle
    Vec2 uvMin{0.0f}, uvMax{1.0f};       // texture rectangle
    Color color{1, 1, 1, 1};             // multiplies the texture
    const Texture2D* texture = nullptr;  // null: plain colour
    float cornerRadius = 0.0f;           // pixels; rounded rectangles
    bool alphaFromRed = false;           // glyph atlases keep coverage in the red channel
};

class DrawList2D {
public:
    // Quads the list has room for from the start: a frame's interface and two strokes echoed
    // dot by dot fit, so drawing a long stroke mid-race does not grow it (a frame that draws
    // more grows it once, and the list keeps that room).
    static constexpr size_t kReservedQuads = 2048;

    DrawList2D() { m_quads.reserve(kReservedQuads); }
    void Add(const Quad2D& q) { m_quads.push_back(q); }
    const std::vector<Quad2D>& quads() const { return m_quads; }
    void Clear() { m_quads.clear(); }

private:
    std::vector<Quad2D> m_quads;
};

}  // namespace engine
