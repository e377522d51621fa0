/*
 * Flattens the UI tree below a canvas into arrays, places a rectangle for each element and draws
 * them in order. Elements() is the gate: it rebuilds the arrays when the hierarchy version moved,
 * prepares texts when the scale changed and recomputes the rectangles on every call. Emit goes
 * through it, while IsHitTarget reads the arrays as the last build left them. Waking and
 * destruction keep the canvas counted by the scene's pointer router, which OnUpdate drives.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Registration.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiPointerRouter.h"

namespace engine {

float Canvas::ScaleFactorFor(Vec2 reference, Vec2 screen) {
    // Written as negations so that a NaN reference also gives 1. For a 1080 x 2400 screen and the
    // default reference the result is min(1, 1.25) = 1.
    if (!(reference.x > 0) || !(reference.y > 0)) return 1.0f;
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

Rect Canvas::ScreenRect() {
    Engine* e = Engine::Current();
    if (!e) return {0, 0, kReferenceResolution.x, kReferenceResolution.y};
    return {0, 0, static_cast<float>(e->screenWidth()), static_cast<float>(e->screenHeight())};
}

float Canvas::scaleFactor() const {
    return ScaleFactorFor(m_referenceResolution, ScreenRect().size());
}

void Canvas::Collect(SceneObject& o, int parent) const {
    const int index = static_cast<int>(m_elements.size());
    // The canvas itself gets no RectTransform here, so it fills the screen. The two first indices
    // are taken before this object's components are added, and the counts follow from how far the
    // lists grew.
    Element e{&o,
              parent < 0 ? nullptr : o.GetComponent<RectTransform>(),
              parent,
              nullptr,
              static_cast<uint32_t>(m_graphics.size()),
              0,
              static_cast<uint32_t>(m_buttons.size()),
              0};
    for (auto& c : o.components()) {
        if (c->destroyed()) continue;
        if (auto* b = dynamic_cast<const Button*>(c.get())) {
            // The first button alone decides the tint; further ones are still listed for
            // IsHitTarget.
            if (!e.button) e.button = b;
            m_buttons.push_back(b);
        } else if (auto* g = dynamic_cast<const UiGraphic*>(c.get())) {
            m_graphics.push_back({g, dynamic_cast<const Image*>(g) != nullptr});
        }
    }
    e.graphicCount = static_cast<uint32_t>(m_graphics.size()) - e.firstGraphic;
    e.buttonCount = static_cast<uint32_t>(m_buttons.size()) - e.firstButton;
    // Must come before the recursion: it makes `index` this element's real position and puts every
    // parent ahead of its children, which Elements() relies on.
    m_elements.push_back(e);
    for (Transform* child : o.transform().children()) {
        SceneObject& c = child->sceneObject();
        if (!c.activeSelf() || c.GetComponent<Canvas>()) continue;
        Collect(c, index);
    }
}

// Unlike Collect, this does not test activeSelf, so hidden texts are prepared too; nested canvases
// are still skipped.
void Canvas::PrepareTexts(SceneObject& o, float scale) const {
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<const Text*>(c.get()); t && !c->destroyed()) t->Atlas(scale);
    for (Transform* child : o.transform().children())
        if (!child->sceneObject().GetComponent<Canvas>()) PrepareTexts(child->sceneObject(), scale);
}

void Canvas::Rebuild() const {
    m_elements.clear();
    m_graphics.clear();
    m_buttons.clear();
    Collect(sceneObject(), -1);
    m_rects.resize(m_elements.size());
    m_builtVersion = SceneObject::hierarchyVersion();
    // Zero differs from any usable scale, so the next check in Elements() prepares the texts of
    // newly added objects even if the screen is unchanged.
    m_preparedScale = 0.0f;
}

const std::vector<Canvas::Element>& Canvas::Elements() const {
    if (m_builtVersion != SceneObject::hierarchyVersion()) Rebuild();
    const float scale = scaleFactor();
    if (scale != m_preparedScale) {
        m_preparedScale = scale;
        PrepareTexts(sceneObject(), scale);
    }
    const Rect screen = ScreenRect();
    // One forward pass is enough because a parent's rectangle is already placed when its children
    // are reached. Doing it on every call lets moved rectangles and a resized screen take effect
    // without a rebuild.
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const Element& e = m_elements[i];
        const Rect& parent = e.parent < 0 ? screen : m_rects[static_cast<size_t>(e.parent)];
        m_rects[i] = e.rect ? e.rect->ComputeRect(parent, scale) : parent;
    }
    return m_elements;
}

bool Canvas::IsHitTarget(const SceneObject& o) const {
    for (const Element& e : m_elements) {
        if (e.object != &o) continue;
        for (uint32_t k = 0; k < e.buttonCount; ++k) {
            const Button* b = m_buttons[e.firstButton + k];
            // The enabled flags are read live here rather than stored in the lists.
            if (!b->destroyed() && b->enabled()) return true;
        }
        for (uint32_t k = 0; k < e.graphicCount; ++k) {
            const UiGraphic* g = m_graphics[e.firstGraphic + k].graphic;
            if (!g->destroyed() && g->enabled() && g->raycastTarget()) return true;
        }
        return false;
    }
    return false;
}

void Canvas::Emit(DrawList2D& list) const {
    if (!sceneObject().activeInHierarchy()) return;
    const float scale = scaleFactor();
    const std::vector<Element>& elements = Elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        Color tint(1, 1, 1, 1);
        // A button component that is switched off leaves its images untinted, which differs from
        // one that is not interactable.
        if (e.button && e.button->enabled()) tint = e.button->currentTint();
        for (uint32_t k = 0; k < e.graphicCount; ++k) {
            const Graphic& g = m_graphics[e.firstGraphic + k];
            if (g.graphic->destroyed() || !g.graphic->enabled()) continue;
            g.graphic->Emit(list, m_rects[i], scale, g.image ? tint : Color(1, 1, 1, 1));
        }
    }
}

void Canvas::OnWake() {
    if (Scene* s = scene()) {
        s->System<UiPointerRouter>().Enrol();
        m_enrolled = true;
    }
}

void Canvas::OnDestroy() {
    // Unenrols only what OnWake enrolled, and at most once, so the router's count stays balanced.
    if (!m_enrolled) return;
    m_enrolled = false;
    if (Scene* s = scene())
        if (UiPointerRouter* r = s->FindSystem<UiPointerRouter>()) r->Unenrol();
}

void Canvas::OnUpdate() {
    if (Scene* s = scene()) s->System<UiPointerRouter>().Process();
}

void Canvas::OnDrawGui() {
    if (Engine* e = Engine::Current()) Emit(e->drawList2D());
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("m_referenceResolution", &Canvas::m_referenceResolution);
}

}  // namespace engine
