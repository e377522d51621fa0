/*
 * Forwards three named operations to the active flag of the referenced object, and does nothing
 * when the reference resolves to null.
 */
#include "engine/ui/ObjectSwitch.h"

#include "engine/core/Registration.h"
#include "engine/core/SceneObject.h"

namespace engine {

void ObjectSwitch::Show() {
    if (SceneObject* o = m_object.get()) o->SetActive(true);
}

void ObjectSwitch::Hide() {
    if (SceneObject* o = m_object.get()) o->SetActive(false);
}

void ObjectSwitch::Toggle() {
    // Flips the object's own flag as activeSelf() reports it, so two calls restore the first
    // state.
    if (SceneObject* o = m_object.get()) o->SetActive(!o->activeSelf());
}

void ObjectSwitch::Describe(TypeBuilder<ObjectSwitch>& t) {
    t.Field("m_object", &ObjectSwitch::m_object);
    t.Operation("Show", &ObjectSwitch::Show);
    t.Operation("Hide", &ObjectSwitch::Hide);
    t.Operation("Toggle", &ObjectSwitch::Toggle);
}

}  // namespace engine
