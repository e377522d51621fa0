/*
 * Runs a button's click and works out its tint. Click looks up m_operation by name through the
 * target's registered type, calls it and then raises OnClick. No press state is stored here:
 * isPressed asks the scene's pointer router each time, and currentTint turns the answer into the
 * colour Canvas::Emit hands to images.
 */
#include "engine/ui/Button.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registration.h"
#include "engine/ui/UiPointerRouter.h"

namespace engine {

bool Button::isPressed() const {
    Scene* s = scene();
    if (!s) return false;
    const UiPointerRouter* router = s->FindSystem<UiPointerRouter>();
    return router && router->IsPressedOver(*this);
}

Color Button::currentTint() const {
    // Checked first, so a disabled button never shows the pressed tint.
    if (!m_interactable) return m_disabledTint;
    if (isPressed()) return m_pressedTint;
    return Color(1, 1, 1, 1);
}

void Button::Click() {
    if (m_clickSound) Audio::PlayOneShot(m_clickSound, 0.7f);
    if (!m_operation.empty()) {
        Component* target = m_target.get();
        const TypeRegistry& reg = TypeRegistry::Instance();
        const TypeInfo* type = target ? reg.TypeOf(target) : nullptr;
        if (target && !type) type = target->type();
        const OperationInfo* op = type ? type->FindOperation(m_operation) : nullptr;
        if (!op) {
            std::string binding = (type ? type->name : std::string("?")) + "." + m_operation;
            // Only the last broken binding is remembered: repeated clicks log once, a different
            // broken binding logs again.
            if (m_reported != binding) {
                m_reported = binding;
                if (!target)
                    Log::Error("Button '{}': no target component for operation '{}'", name(), m_operation);
                else
                    Log::Error("Button '{}': {} has no operation '{}'", name(),
                               type ? type->name : "the target", m_operation);
            }
        } else {
            // The operation takes the instance as the type that declared it.
            const TypeInfo* owner = type;
            // An operation declared on a base type needs the target converted to that base.
            // Comparing addresses, not names, finds the declaring type even if two types in the
            // chain share an operation name.
            for (const TypeInfo* t = type; t; t = t->base())
                for (const OperationInfo& o : t->operations)
                    if (&o == op) owner = t;
            op->invoke(owner->fromObject(target));
        }
    }
    // Reached even when no operation is named or the lookup failed.
    OnClick.Raise();
}

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("m_target", &Button::m_target);
    t.Field("m_operation", &Button::m_operation);
    t.Field("m_interactable", &Button::m_interactable);
    t.Field("m_pressedTint", &Button::m_pressedTint);
    t.Field("m_disabledTint", &Button::m_disabledTint);
    t.Field("m_clickSound", &Button::m_clickSound);
}

}  // namespace engine
