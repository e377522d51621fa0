#include "engine/core/SceneObject.h"

#include <array>
#include <cstdint>
#include <typeinfo>

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {

// The registered type of a component, remembered by the address of its C++ type: the
// registry never drops or replaces a registration, so a type found once stays right (one
// not found is asked again, as it may be registered later).
const TypeInfo* RegisteredTypeOf(const Component* c) {
    struct Entry {
        const std::type_info* cppType = nullptr;
        const TypeInfo* info = nullptr;
    };
    static thread_local std::array<Entry, 32> cache;
    const std::type_info& cppType = typeid(*c);
    Entry& e = cache[(reinterpret_cast<uintptr_t>(&cppType) >> 4) % cache.size()];
    if (e.cppType == &cppType) return e.info;
    const TypeInfo* info = TypeRegistry::Instance().TypeOf(c);
    if (info) e = {&cppType, info};
    return info;
}

}  // namespace

SceneObject::SceneObject(std::string name) : m_name(std::move(name)), m_transform(*this) {}

SceneObject::~SceneObject() {
    // Components go first (they may still look at the object), children are owned by the scene.
    m_components.clear();
}

Component* SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->m_owner = this;
    if (const TypeInfo* t = RegisteredTypeOf(raw)) {
        raw->SetTypeInfo(t);
        raw->m_callbacks = t->callbacks;
    }
    // Most objects have a few components: room for them at once instead of growing by one.
    if (m_components.capacity() == 0) m_components.reserve(4);
    m_components.push_back(std::move(c));
    HierarchyChanged();
    if (m_dead) {
        // Added to a destroyed object: it goes with the object and is never called.
        raw->m_dead = true;
        raw->MarkDestroyed();
        return raw;
    }
    if (m_scene) {
        m_scene->RegisterComponent(raw);
        if (m_activeInHierarchy) m_scene->ActivateComponents(*this);
    }
    return raw;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active || m_dead) return;
    m_activeSelf = active;
    HierarchyChanged();
    if (!m_scene) return;
    SceneObject* p = parentObject();
    RefreshActive(p ? p->m_activeInHierarchy : true);
}

void SceneObject::RefreshActive(bool parentActive) {
    bool now = parentActive && m_activeSelf && m_scene && !m_dead;
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    HierarchyChanged();
    if (now) {
        m_woken = true;
        m_scene->ActivateComponents(*this);
        // The callbacks above may have switched us off again.
        if (!m_activeInHierarchy) return;
    } else {
        m_scene->DeactivateComponents(*this);
    }
    std::vector<Transform*> kids = m_transform.children();
    for (Transform* c : kids) {
        if (m_dead) break;
        c->sceneObject().RefreshActive(m_activeInHierarchy);
    }
}

// ---- Component ----

Transform& Component::transform() const {
    return m_owner->transform();
}
Scene* Component::scene() const {
    return m_owner ? m_owner->scene() : nullptr;
}
const std::string& Component::name() const {
    return m_owner->name();
}
const std::string& Component::tag() const {
    return m_owner->tag();
}
bool Component::CompareTag(std::string_view t) const {
    return m_owner->CompareTag(t);
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !m_dead && m_owner && m_owner->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || m_dead) return;
    m_enabled = enabled;
    Scene* s = scene();
    if (!s || !m_owner->activeInHierarchy() || !m_woken) return;
    if (enabled) {
        if (!m_enableSent) {
            m_enableSent = true;
            OnEnable();
            s->QueueStart(this);
        }
    } else if (m_enableSent) {
        m_enableSent = false;
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine routine) {
    Scene* s = scene();
    if (!s) return {};
    return s->StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (Scene* s = scene()) s->StopRoutine(*this, id);
}

void Component::StopAllRoutines() {
    if (Scene* s = scene()) s->StopRoutines(*this);
}

}  // namespace engine
