/*
 * Resolves anchors, pivot and size delta into pixel rectangles. ComputeRect does one step from a
 * given parent rectangle; screenRect finds the scale and repeats that step from the canvas down to
 * this object. Nothing is cached, so a query walks the parents again.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Registration.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

Rect RectTransform::ComputeRect(const Rect& parent, float scale) const {
    Vec2 lo = parent.min() + parent.size() * m_anchorMin;
    Vec2 hi = parent.min() + parent.size() * m_anchorMax;
    // Parent 800x600 at the origin, anchors and pivot 0.5, size delta 100, scale 2: both anchors
    // meet at (400, 300), the size is 200x200 and the corner is (300, 200).
    Vec2 size = (hi - lo) + m_sizeDelta * scale;
    Vec2 pivotAt = lo + (hi - lo) * m_pivot + m_anchoredPosition * scale;
    Vec2 mn = pivotAt - size * m_pivot;
    return {mn.x, mn.y, size.x, size.y};
}

namespace {

// The rectangle of `o` as the canvas lays it out.
Rect RectOf(const SceneObject& o, float scale) {
    // Tested before the RectTransform, so a canvas fills the screen whatever its own transform
    // says.
    if (o.GetComponent<Canvas>()) return Canvas::ScreenRect();
    const SceneObject* parent = o.parentObject();
    Rect parentRect = parent ? RectOf(*parent, scale) : Canvas::ScreenRect();
    const RectTransform* rt = o.GetComponent<RectTransform>();
    // An object without a RectTransform passes its parent's rectangle on unchanged.
    return rt ? rt->ComputeRect(parentRect, scale) : parentRect;
}

}  // namespace

Rect RectTransform::screenRect() const {
    const Canvas* canvas = sceneObject().GetComponentInParent<Canvas>();
    float scale = canvas ? canvas->scaleFactor()
                         : Canvas::ScaleFactorFor(Canvas::kReferenceResolution, Canvas::ScreenRect().size());
    return RectOf(sceneObject(), scale);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Field("m_anchorMin", &RectTransform::m_anchorMin);
    t.Field("m_anchorMax", &RectTransform::m_anchorMax);
    t.Field("m_pivot", &RectTransform::m_pivot);
    t.Field("m_anchoredPosition", &RectTransform::m_anchoredPosition);
    t.Field("m_sizeDelta", &RectTransform::m_sizeDelta);
}

}  // namespace engine
