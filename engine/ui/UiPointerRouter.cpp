#include "engine/ui/UiPointerRouter.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"

namespace engine {

Button* UiPointerRouter::ButtonAt(Vec2 point) const {
    SceneObject* top = nullptr;
    for (Canvas* canvas : m_scene.FindComponents<Canvas>()) {
        if (!canvas->enabled()) continue;
        canvas->ForEachElement([&](SceneObject& o, const Rect& r) {
            if (r.Contains(point) && canvas->IsHitTarget(o)) top = &o;
        });
    }
    for (SceneObject* o = top; o; o = o->parentObject()) {
        for (Button* b : o->GetComponents<Button>())
            if (b->enabled()) return b->interactable() ? b : nullptr;
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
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
