#include "engine/ui/UiPointerRouter.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"

namespace engine {

Button* UiPointerRouter::ButtonAt(Vec2 point) const {
    SceneObject* top = nullptr;
    m_scene.FindComponents(m_canvases);
    for (Canvas* canvas : m_canvases) {
        if (!canvas->enabled()) continue;
        canvas->ForEachElement([&](SceneObject& o, const Rect& r) {
            if (r.Contains(point) && canvas->IsHitTarget(o)) top = &o;
        });
    }
    for (SceneObject* o = top; o; o = o->parentObject()) {
        o->GetComponents(m_buttons);
        for (Button* b : m_buttons)
            if (b->enabled()) return b->interactable() ? b : nullptr;
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

void UiPointerRouter::Enrol() {
    if (m_canvases.capacity() < ++m_members) m_canvases.reserve(2 * m_members);
    // Room for the buttons of the object hit: an object seldom carries more than one.
    if (m_buttons.capacity() < 4) m_buttons.reserve(4);
}

void UiPointerRouter::Unenrol() {
    if (m_members > 0) --m_members;
}

bool UiPointerRouter::IsPressedOver(const Button& b) const {
    return m_pressedOver && m_pressed.get() == &b;
}

void UiPointerRouter::Process() {
    Engine& e = m_scene.engine();
    if (m_frame == e.frameCount()) return;
    m_frame = e.frameCount();
    const InputState& in = e.input();
    Vec2 p = in.position();
    if (in.pressed()) {
        m_pressed = ButtonAt(p);
    } else if (in.released()) {
        Button* b = m_pressed.get();
        m_pressed = nullptr;
        m_pressedOver = false;
        if (b && ButtonAt(p) == b) b->Click();
        return;
    }
    // A press ends when the pointer goes up, or when its button is switched off or made
    // non-interactable meanwhile (coming back later does not revive it).
    if (!in.held() || (m_pressed && (!m_pressed->isActiveAndEnabled() || !m_pressed->interactable())))
        m_pressed = nullptr;
    m_pressedOver = m_pressed && ButtonAt(p) == m_pressed.get();
}

}  // namespace engine
