#pragma once
// A UI button: a click (the pointer pressed and then released on the button, the
// button being the topmost thing hit both times) calls the operation named in the
// scene file on the target component, then raises OnClick.
//
// The operation is looked up by name among the operations the target's type
// registers in its Describe (`t.Operation("NextLevel", &LevelManager::NextLevel)`).
// A missing target or an unknown operation logs one error and the click does
// nothing else. While pressed with the pointer over it, the images of the button's
// object are tinted with the pressed tint; a button that is not interactable shows
// the disabled tint and takes no clicks.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

template <class T>
class TypeBuilder;

class Button : public Component {
public:
    using ClickHandler = std::function<void()>;
    Event<ClickHandler> OnClick;

    Component* target() const { return m_target.get(); }
    void SetTarget(Component* c) { m_target = c; }
    const std::string& operation() const { return m_operation; }
    void SetOperation(std::string op) { m_operation = std::move(op); }
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    Color pressedTint() const { return m_pressedTint; }
    void SetPressedTint(Color c) { m_pressedTint = c; }
    Color disabledTint() const { return m_disabledTint; }

    // Pressed and still held over the button (shows the pressed tint).
    bool isPressed() const;
    // The tint for the images of this object this frame.
    Color currentTint() const;

    // What a click does: calls the named operation, then raises OnClick.
    void Click();

    static void Describe(TypeBuilder<Button>& t);

private:
    Ref<Component> m_target;
    std::string m_operation;
    bool m_interactable = true;
    Color m_pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    Color m_disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
    std::shared_ptr<AudioClip> m_clickSound;  // played on every click, when set
    std::string m_reported;                   // the binding already reported as broken
};

}  // namespace engine
