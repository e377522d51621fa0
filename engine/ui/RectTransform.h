#pragma once
// Where a UI object sits inside its parent's rectangle.
//
// All values are in the canvas's reference units (see Canvas) except the anchors
// and the pivot, which are fractions of the parent's rectangle (0,0 bottom-left,
// 1,1 top-right). The anchors give two points in the parent; the object's size is
// the distance between them plus `sizeDelta`, and its pivot sits at the point
// between the anchors given by the pivot, moved by `anchoredPosition`. Equal
// anchors give a fixed-size rectangle pinned to that point; anchors (0,0)-(1,1)
// with a zero size delta stretch it over the whole parent.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

template <class T>
class TypeBuilder;

class RectTransform : public Component {
public:
    Vec2 anchorMin() const { return m_anchorMin; }
    Vec2 anchorMax() const { return m_anchorMax; }
    Vec2 pivot() const { return m_pivot; }
    Vec2 anchoredPosition() const { return m_anchoredPosition; }
    Vec2 sizeDelta() const { return m_sizeDelta; }
    void SetAnchorMin(Vec2 v) { m_anchorMin = v; }
    void SetAnchorMax(Vec2 v) { m_anchorMax = v; }
    void SetPivot(Vec2 v) { m_pivot = v; }
    void SetAnchoredPosition(Vec2 v) { m_anchoredPosition = v; }
    void SetSizeDelta(Vec2 v) { m_sizeDelta = v; }

    // The rectangle inside `parent` (pixels) with `scale` pixels per reference unit.
    Rect ComputeRect(const Rect& parent, float scale) const;

    // This object's rectangle on the current screen, in pixels from the bottom-left,
    // through its parents up to the canvas (the whole screen).
    Rect screenRect() const;

    static void Describe(TypeBuilder<RectTransform>& t);

private:
    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_anchoredPosition{0.0f, 0.0f};
    Vec2 m_sizeDelta{100.0f, 100.0f};
};

}  // namespace engine
