#pragma once
// Shows, hides or toggles one scene object: a target for buttons that open and
// close panels without code of their own ("Show", "Hide", "Toggle").
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

template <class T>
class TypeBuilder;

class ObjectSwitch : public Component {
public:
    SceneObject* object() const { return m_object.get(); }
    void SetObject(SceneObject* o) { m_object = o; }

    void Show();
    void Hide();
    void Toggle();

    static void Describe(TypeBuilder<ObjectSwitch>& t);

private:
    Ref<SceneObject> m_object;
};

}  // namespace engine
