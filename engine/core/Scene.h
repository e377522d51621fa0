#pragma once
// A scene: owns its scene objects, dispatches the callbacks of the frame and runs
// waiting routines. See docs/ARCHITECTURE.md for the frame order.
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Engine;
class Scene;

// A detached tree of objects, root first and every parent before its children.
// Templates keep one as their prototype; instantiation copies it into a scene.
struct ObjectTree {
    std::vector<std::unique_ptr<SceneObject>> objects;
    SceneObject* root() const { return objects.empty() ? nullptr : objects.front().get(); }
};

// A per-scene service with hooks into the frame (the physics world is one).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // After the components' OnPhysicsStep, once per physics step.
    virtual void PhysicsStep(float dt) {}
    // At the end of the frame, after deferred destroys.
    virtual void EndOfFrame() {}
};

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return m_engine; }
    const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }

    // Edit preview: only component types marked "RunWhileEditing" are started and updated,
    // and physics does not step.
    bool editMode() const { return m_editMode; }
    void SetEditMode(bool e) { m_editMode = e; }

    // A new empty object, active and awake at once (under `parent` when given).
    SceneObject* CreateObject(std::string name = "SceneObject", Transform* parent = nullptr);

    // Puts a detached tree into the scene: registers every object and component, places the
    // root (world position and rotation, under `parent` when given) and wakes what is active.
    SceneObject* Adopt(ObjectTree tree, Transform* parent = nullptr);
    SceneObject* Adopt(ObjectTree tree, Vec3 position, Quat rotation, Transform* parent = nullptr);
    // Several root trees (a scene file): all are registered before any of them wakes.
    std::vector<SceneObject*> AdoptRoots(std::vector<ObjectTree> trees);

    // Copies `original` and its subtree (a live object or a template's prototype) into this
    // scene. References inside the copied tree point to the copies; those outside are kept.
    SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                             Transform* parent = nullptr);

    // A detached copy of `original` and its subtree, references inside remapped to the copies.
    static ObjectTree CloneTree(const SceneObject& original);

    // Deferred to the end of the frame: OnDisable, OnDestroy, then the memory is freed.
    void Destroy(SceneObject* obj);
    void Destroy(Component* c);
    // At once (Refs read null at once; memory is still freed only at the end of the frame).
    void DestroyNow(SceneObject* obj);
    void DestroyNow(Component* c);
    // Moves a root object into the set that survives scene loads.
    void KeepAcrossLoads(SceneObject* obj);

    // Lookups.
    std::vector<SceneObject*> RootObjects() const;
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return m_objects; }
    SceneObject* Find(std::string_view name) const;  // first active object with this name
    std::vector<SceneObject*> FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        for (auto& o : m_objects)
            if (!o->m_dead && (includeInactive || o->activeInHierarchy()))
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        FindComponents(out, includeInactive);
        return out;
    }
    // The same into `out` (cleared first; its storage is reused).
    template <class T>
    void FindComponents(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        for (auto& o : m_objects)
            if (!o->m_dead && (includeInactive || o->activeInHierarchy()))
                for (auto& c : o->m_components)
                    if (!c->m_dead)
                        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    size_t componentCount() const { return m_all.size(); }

    // Per-scene services, created on first request and kept until the scene ends. A lookup
    // is one index: every system type has a slot number of its own, the same in every scene.
    template <class T>
    T& System() {
        const size_t slot = SystemSlot<T>();
        if (slot < m_systemSlots.size() && m_systemSlots[slot]) return static_cast<T&>(*m_systemSlots[slot]);
        auto s = std::make_unique<T>(*this);
        T& ref = *s;
        if (slot >= m_systemSlots.size()) m_systemSlots.resize(slot + 1, nullptr);
        m_systemSlots[slot] = &ref;
        m_systems.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        const size_t slot = SystemSlot<T>();
        return slot < m_systemSlots.size() ? static_cast<T*>(m_systemSlots[slot]) : nullptr;
    }

    // Transforms marked tracked that moved since the last call; their world matrices are
    // brought up to date and the list is emptied.
    void TakeMovedTransforms(std::vector<Transform*>& out);

    // Frame phases, called by the engine in order.
    void RunStarts();
    void RunPhysicsStep(float dt);
    void RunUpdates();
    void RunRoutines();
    // Resumes the routines whose WaitSeconds was awaited inside a physics step and whose time
    // is up at this step's time (run at the end of every physics step).
    void RunFixedClockRoutines();
    void RunLateUpdates();
    void RunDrawGui();
    void EndOfFrame();  // deferred destroys, then memory freed

    // Removes every object not kept across loads, with its callbacks, at once.
    void Clear();

    // Routines (called through Component).
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineId id);
    void StopRoutines(Component& owner);
    size_t routineCount() const;

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    static size_t NextSystemSlot();
    template <class T>
    static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }

    void Register(SceneObject* obj);
    SceneObject* RegisterTree(ObjectTree& tree, Transform* parent);
    // Registers objects (root first, every parent before its children) and takes them over.
    SceneObject* RegisterObjects(std::span<std::unique_ptr<SceneObject>> objects, Transform* parent);
    void WakeRoot(SceneObject* root);
    void RegisterComponent(Component* c);
    void ActivateComponents(SceneObject& obj);
    void DeactivateComponents(SceneObject& obj);
    void QueueStart(Component* c);
    void QueueMoved(Transform* t) { m_moved.push_back(t); }
    // A transform started or stopped being tracked: each tracked transform is queued at most
    // once a step, so the queue keeps room for all of them and never grows mid-race.
    void CountTracked(bool on) {
        if (!on) {
            if (m_trackedTransforms) --m_trackedTransforms;
            return;
        }
        if (m_moved.capacity() < ++m_trackedTransforms) m_moved.reserve(2 * m_trackedTransforms);
    }
    void DestroyTreeNow(SceneObject* obj);
    void DestroyComponentNow(Component* c, bool sendCallbacks);
    // Whether `c` gets the per-frame callbacks now: started, alive, enabled, on an active object.
    static bool GetsFrameCallbacks(const Component& c);
    // Calls `callback` on every component of `list` that gets the per-frame callbacks (an index
    // loop: a callback may add to the list).
    template <void (Component::*callback)()>
    static void RunFrameCallback(const std::vector<Component*>& list);
    // OnDisable for a live component that was sent OnEnable.
    static void SendDisable(Component& c);
    // The component is dead from now on (its callbacks are done); the lists drop it later.
    void MarkDead(Component& c);
    void FreeDead();
    bool Runs(const Component* c) const;

    Engine& m_engine;
    std::string m_name;
    bool m_editMode = false;
    std::vector<std::unique_ptr<SceneObject>> m_objects;
    std::vector<std::unique_ptr<SceneObject>> m_graveyard;
    std::vector<std::unique_ptr<Component>> m_deadComponents;
    std::vector<Component*> m_all, m_update, m_lateUpdate, m_physicsStep, m_gui;
    std::vector<Component*> m_pendingStart;
    std::vector<Component*> m_startBatch;  // the batch RunStarts is working through
    bool m_runningStarts = false;
    std::vector<SceneObject*> m_pendingDestroy;
    std::vector<Component*> m_pendingDestroyComponents;
    std::vector<Transform*> m_moved;
    size_t m_trackedTransforms = 0;
    std::vector<std::unique_ptr<SceneSystem>> m_systems;  // in the order they were made
    std::vector<SceneSystem*> m_systemSlots;              // by slot number; null: not made yet
    uint64_t m_nextOrder = 0;
    bool m_listsDirty = false;
    bool m_objectsDirty = false;

    struct RoutineEntry {
        Routine::Handle handle;
        Component* owner;
        uint64_t id;
        bool running = false;
        bool dropped = false;
    };
    std::vector<RoutineEntry> m_routines;
    uint64_t m_nextRoutine = 0;
    void DropRoutineAt(size_t i);
    void RunRoutineStep(size_t i);
};

}  // namespace engine
