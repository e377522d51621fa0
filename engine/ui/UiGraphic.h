#pragma once
// Base of the UI components a canvas draws (Image, Text).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

template <class T>
class TypeBuilder;
class DrawList2D;

class UiGraphic : public Component {
public:
    // Draws into `list` inside `rect` (pixels), `scale` pixels per reference unit, the
    // colour multiplied by `tint` (a button's pressed or disabled tint).
    virtual void Emit(DrawList2D& list, const Rect& rect, float scale, Color tint) const = 0;

    // Whether the pointer hitting this graphic counts as hitting its object: a hit on a
    // graphic in front of a button keeps the button from being clicked.
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool on) { m_raycastTarget = on; }

    static void Describe(TypeBuilder<UiGraphic>& t);

protected:
    explicit UiGraphic(bool raycastTarget) : m_raycastTarget(raycastTarget) {}

private:
    bool m_raycastTarget;
};

inline Color MultiplyColors(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace engine
