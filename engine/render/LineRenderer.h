#pragma once
// A polyline of a given width and colour, in world space or in the object's local space.
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    int positionCount() const { return static_cast<int>(m_positions.size()); }
    // Grows with zero points or drops the tail; positions already set keep their values.
    void SetPositionCount(int n);
    // Room for `n` positions, so that a line growing up to that count never allocates.
    void ReservePositions(int n) { m_positions.reserve(static_cast<size_t>(n < 0 ? 0 : n)); }
    // Ignored outside 0..positionCount()-1.
    void SetPosition(int index, Vec3 p);
    // The zero vector outside 0..positionCount()-1.
    Vec3 GetPosition(int index) const;
    const std::vector<Vec3>& positions() const { return m_positions; }
    void SetPositions(std::vector<Vec3> p) { m_positions = std::move(p); }

    float width() const { return m_width; }
    void SetWidth(float w) { m_width = w; }
    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    bool useWorldSpace() const { return m_useWorldSpace; }
    void SetUseWorldSpace(bool w) { m_useWorldSpace = w; }

    Bounds bounds() const override;

    void OnWake() override { EnrolWorld(RenderKind::Line); }
    void OnEnable() override { JoinWorld(RenderKind::Line); }
    void OnDisable() override { LeaveWorld(RenderKind::Line); }

    static void Describe(TypeBuilder<LineRenderer>& t);

private:
    std::vector<Vec3> m_positions;
    float m_width = 0.1f;
    Color m_color{1, 1, 1, 1};
    bool m_useWorldSpace = true;
};

}  // namespace engine
