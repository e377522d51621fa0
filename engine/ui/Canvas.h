#pragma once
// A screen-space canvas: the root of a tree of UI objects.
//
// UI is laid out in reference units of a 1080 x 1920 portrait screen. The canvas
// turns them into pixels with one scale factor, the smaller of
// width / reference width and height / reference height, so the whole reference
// frame always fits on the screen: on 540 x 960 one unit is half a pixel, on a
// landscape 1920 x 1080 window it is 0.5625 pixels. Stretched rectangles (anchors
// apart) still follow the real screen edges.
//
// Every frame the canvas draws its active subtree into the engine's 2D draw list
// during the GUI phase, in hierarchy order (a parent under its children, earlier
// siblings under later ones). An object carrying a canvas of its own is left to
// that canvas. Canvases also route the pointer to their buttons (UiPointerRouter).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"

namespace engine {

template <class T>
class TypeBuilder;
class DrawList2D;

class Canvas : public Component {
public:
    static constexpr Vec2 kReferenceResolution{1080.0f, 1920.0f};

    Vec2 referenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(Vec2 r) { m_referenceResolution = r; }

    // Pixels per reference unit on the current screen.
    float scaleFactor() const;
    static float ScaleFactorFor(Vec2 reference, Vec2 screen);
    // The whole current screen, in pixels.
    static Rect ScreenRect();

    // Calls f(SceneObject&, const Rect& pixels) for the canvas object and every active
    // object below it, in drawing order.
    template <class F>
    void ForEachElement(F&& f) const {
        if (!sceneObject().activeInHierarchy()) return;
        Visit(sceneObject(), ScreenRect(), scaleFactor(), f, true);
    }

    // Adds this canvas's quads to `list` (what the GUI phase does).
    void Emit(DrawList2D& list) const;

    void OnUpdate() override;
    void OnDrawGui() override;

    static void Describe(TypeBuilder<Canvas>& t);

private:
    template <class F>
    static void Visit(SceneObject& o, const Rect& parentRect, float scale, F& f, bool root) {
        Rect r = parentRect;
        if (!root)
            if (const RectTransform* rt = o.GetComponent<RectTransform>())
                r = rt->ComputeRect(parentRect, scale);
        f(o, r);
        for (Transform* child : o.transform().children()) {
            SceneObject& c = child->sceneObject();
            if (!c.activeSelf() || c.GetComponent<Canvas>()) continue;
            Visit(c, r, scale, f, false);
        }
    }

    Vec2 m_referenceResolution = kReferenceResolution;
};

}  // namespace engine
