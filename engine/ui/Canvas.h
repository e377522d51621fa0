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
class Button;
class UiGraphic;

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
        const std::vector<Element>& elements = Elements();
        for (size_t i = 0; i < elements.size(); ++i) f(*elements[i].object, m_rects[i]);
    }

    // Whether the pointer hitting this element counts as hitting it: it carries an enabled
    // button or an enabled graphic that is a raycast target.
    bool IsHitTarget(const SceneObject& o) const;

    // Adds this canvas's quads to `list` (what the GUI phase does).
    void Emit(DrawList2D& list) const;

    void OnWake() override;
    void OnUpdate() override;
    void OnDrawGui() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<Canvas>& t);

private:
    // The canvas's active objects in drawing order with what each draws, found when the
    // hierarchy changes (SceneObject::hierarchyVersion), so a frame casts no component.
    struct Element {
        SceneObject* object;
        const RectTransform* rect;            // null: the parent's rectangle
        int parent;                           // the parent's element, -1 for the canvas itself
        const Button* button;                 // the first button on the object, if any
        uint32_t firstGraphic, graphicCount;  // in m_graphics
        uint32_t firstButton, buttonCount;    // in m_buttons
    };
    struct Graphic {
        const UiGraphic* graphic;
        bool image;  // takes the button's tint
    };
    // The elements, rebuilt if the hierarchy changed, their rectangles placed for this screen.
    const std::vector<Element>& Elements() const;
    void Rebuild() const;
    void Collect(SceneObject& o, int parent) const;
    // Bakes the atlases of every text below the canvas, shown or not, at this scale: a menu
    // that appears later in a race draws with atlases that exist.
    void PrepareTexts(SceneObject& o, float scale) const;

    mutable std::vector<Element> m_elements;
    mutable std::vector<Graphic> m_graphics;
    mutable std::vector<const Button*> m_buttons;
    mutable std::vector<Rect> m_rects;
    mutable uint64_t m_builtVersion = ~uint64_t{0};
    mutable float m_preparedScale = 0.0f;

    Vec2 m_referenceResolution = kReferenceResolution;
    bool m_enrolled = false;  // counted by the scene's pointer router
};

}  // namespace engine
