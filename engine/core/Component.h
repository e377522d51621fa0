#pragma once
// A component: behaviour attached to a scene object, called back by the engine.
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class Scene;
class Collider;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& sceneObject() const { return *m_owner; }
    Transform& transform() const;
    Scene* scene() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    bool enabled() const { return m_enabled; }
    // The callbacks its type overrides (a CallbackMask): the engine calls only those.
    unsigned callbackMask() const { return m_callbacks; }
    void SetEnabled(bool enabled);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Runs `routine` up to its first wait now; it then resumes between frames.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Callbacks (see the frame order in docs/ARCHITECTURE.md).
    virtual void OnWake() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnPhysicsStep() {}
    virtual void OnLateUpdate() {}
    virtual void OnContactBegin(Collider& other) {}
    virtual void OnContactStay(Collider& other) {}
    virtual void OnContactEnd(Collider& other) {}
    virtual void OnDrawGui() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    bool woken() const { return m_woken; }
    bool started() const { return m_started; }
    // Creation order within the scene (update order).
    uint64_t order() const { return m_order; }

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* m_owner = nullptr;
    uint64_t m_order = 0;
    bool m_enabled = true;
    bool m_woken = false;
    bool m_started = false;
    bool m_enableSent = false;  // OnEnable delivered and not yet matched by OnDisable
    bool m_dead = false;        // destroyed, waiting to be freed
    unsigned m_callbacks = 0;   // CallbackMask of the type
    int m_routines = 0;         // routines currently owned
};

}  // namespace engine
