#pragma once
// A scene object: name, tag, layer, active switch, one transform and an ordered
// list of components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class SceneObject : public Object {
public:
    explicit SceneObject(std::string name = "SceneObject");
    ~SceneObject() override;

    const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }

    // Changes whenever, in any scene, an object joins or leaves a parent or a scene, is
    // switched on or off, reorders its children, or gains or loses a component. Whatever
    // caches the make-up of a tree (a canvas its elements) compares it instead of walking.
    static uint64_t hierarchyVersion() { return s_hierarchyVersion; }
    static void HierarchyChanged() { ++s_hierarchyVersion; }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string t) { m_tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return m_tag == t; }
    int layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    // The object's own switch, and whether it and all its parents are on.
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    Scene* scene() const { return m_scene; }
    bool keptAcrossLoads() const { return m_keep; }

    // Components, in the order they were added.
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (!c->m_dead)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // The same into `out` (cleared first; its storage is reused).
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        out.clear();
        for (auto& c : m_components)
            if (!c->m_dead)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || m_activeInHierarchy)
            if (T* t = GetComponent<T>()) return t;
        for (Transform* ch : m_transform.children())
            if (T* t = ch->sceneObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || m_activeInHierarchy)
            for (auto& c : m_components)
                if (!c->m_dead)
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* ch : m_transform.children())
            ch->sceneObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parentObject())
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    SceneObject* parentObject() const {
        return m_transform.parent() ? &m_transform.parent()->sceneObject() : nullptr;
    }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    Component* Attach(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;  // true once placed in a scene with all parents on
    bool m_woken = false;
    bool m_keep = false;
    bool m_dead = false;
    Scene* m_scene = nullptr;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
    static inline uint64_t s_hierarchyVersion = 0;
};

template <class T>
T* Component::GetComponent() const {
    return m_owner->GetComponent<T>();
}

}  // namespace engine
