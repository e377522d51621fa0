/*
 * Owns a scene's objects and takes their components through waking, enabling, starting, frame
 * callbacks, routines and destruction. New objects are first registered and linked into the
 * hierarchy, then woken, while OnStart waits in a queue for RunStarts. Destroying marks things
 * dead and clears their Refs, but the memory is kept until FreeDead, so loops and callbacks
 * further up the stack can still read the dead flags. Callbacks may create, destroy or start
 * things while a list is being walked, which is why many loops go by index and test the flags
 * again.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

Scene::Scene(Engine& engine) : m_engine(engine) {}

Scene::~Scene() {
    // Destroying a suspended coroutine runs the destructors of its locals, so this happens while
    // the objects still exist. No OnDisable or OnDestroy is sent when the scene itself goes.
    for (auto& r : m_routines)
        if (r.handle) r.handle.destroy();
    m_routines.clear();
    // Free children before parents is not needed: objects never own each other.
    for (auto& o : m_objects) o->MarkDestroyed();
    // The systems go first; the objects' memory is released with the members, after this body.
    m_systems.clear();
}

size_t Scene::NextSystemSlot() {
    // One counter serves the whole process, so a slot number means the same in every scene.
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// In edit mode only types marked RunWhileEditing get OnStart, and without it they get no frame
// callbacks either. OnWake and OnEnable do not ask this.
bool Scene::Runs(const Component* c) const {
    return !m_editMode || (c->type() && c->type()->Has("RunWhileEditing"));
}

// ---- creation ----

void Scene::RegisterComponent(Component* c) {
    c->m_order = m_nextOrder++;
    if (!c->type()) {
        if (const TypeInfo* t = TypeRegistry::Instance().TypeOf(c)) {
            c->SetTypeInfo(t);
            c->m_callbacks = t->callbacks;
        } else {
            // Unregistered types (made in code only) get every per-frame callback.
            c->m_callbacks = kUpdate | kLateUpdate | kPhysicsStep | kDrawGui | kContactCallbacks;
        }
    }
    m_all.push_back(c);
    // The mask is read once, here. Each frame phase then walks only the components that want its
    // callback.
    if (c->m_callbacks & kUpdate) m_update.push_back(c);
    if (c->m_callbacks & kLateUpdate) m_lateUpdate.push_back(c);
    if (c->m_callbacks & kPhysicsStep) m_physicsStep.push_back(c);
    if (c->m_callbacks & kDrawGui) m_gui.push_back(c);
}

void Scene::Register(SceneObject* obj) {
    obj->m_scene = this;
    for (auto& c : obj->m_components) RegisterComponent(c.get());
}

SceneObject* Scene::CreateObject(std::string name, Transform* parent) {
    // One object: registered as a tree of one, without a tree's list.
    std::unique_ptr<SceneObject> object = std::make_unique<SceneObject>(std::move(name));
    SceneObject* root = RegisterObjects({&object, 1}, parent);
    WakeRoot(root);
    return root;
}

// Registers without waking, so AdoptRoots can put several trees in place before a callback runs.
// The list is cleared because its pointers have been moved out.
SceneObject* Scene::RegisterTree(ObjectTree& tree, Transform* parent) {
    SceneObject* root = RegisterObjects(tree.objects, parent);
    tree.objects.clear();
    return root;
}

// `objects` must hold at least one entry, with the root first. Ownership moves to the scene, and
// no component callback is sent from here.
SceneObject* Scene::RegisterObjects(std::span<std::unique_ptr<SceneObject>> objects, Transform* parent) {
    SceneObject* root = objects.front().get();
    for (auto& o : objects) {
        // Objects count as inactive until WakeRoot works out their real state.
        o->m_activeInHierarchy = false;
        Register(o.get());
    }
    if (parent) {
        root->m_transform.m_parent = parent;
        parent->m_children.push_back(&root->m_transform);
    }
    SceneObject::HierarchyChanged();
    for (auto& o : objects) {
        o->m_transform.m_dirty = false;
        o->m_transform.MarkDirty();
        m_objects.push_back(std::move(o));
    }
    return root;
}

void Scene::WakeRoot(SceneObject* root) {
    // Wake parent before children, each object's components in order.
    SceneObject* p = root->parentObject();
    // A root without a parent is treated as if it sat under an active one.
    root->RefreshActive(p ? p->m_activeInHierarchy : true);
}

SceneObject* Scene::Adopt(ObjectTree tree, Transform* parent) {
    if (!tree.root()) return nullptr;
    SceneObject* root = RegisterTree(tree, parent);
    WakeRoot(root);
    return root;
}

// All trees are registered before the first one wakes, so an OnWake in one tree already has the
// others in the scene. Empty trees are left out, so the result can be shorter than `trees`.
std::vector<SceneObject*> Scene::AdoptRoots(std::vector<ObjectTree> trees) {
    std::vector<SceneObject*> roots;
    for (auto& t : trees)
        if (t.root()) roots.push_back(RegisterTree(t, nullptr));
    // Waking an earlier root may have destroyed this one.
    for (SceneObject* r : roots)
        if (!r->m_dead) WakeRoot(r);
    return roots;
}

// `position` and `rotation` are in world space and are turned into the parent's space; the scale
// stays as it is. Under an unturned, unscaled parent at (10, 0, 0), position (12, 0, 0) becomes
// local (2, 0, 0). This is done before adopting, so OnWake already sees the final place.
SceneObject* Scene::Adopt(ObjectTree tree, Vec3 position, Quat rotation, Transform* parent) {
    SceneObject* root = tree.root();
    if (!root) return nullptr;
    if (parent) {
        Mat4 inv = glm::inverse(parent->localToWorldMatrix());
        root->m_transform.m_localPosition = Vec3(inv * Vec4(position, 1.0f));
        root->m_transform.m_localRotation = glm::normalize(glm::inverse(parent->rotation()) * rotation);
    } else {
        root->m_transform.m_localPosition = position;
        root->m_transform.m_localRotation = glm::normalize(rotation);
    }
    return Adopt(std::move(tree), parent);
}

namespace {

// Sends references inside the copied tree to the copies; a reference to something outside it keeps
// its original target.
struct TreeCopy : CopyContext {
    std::unordered_map<const Object*, Object*> map;
    Object* Remap(Object* original) const override {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

// Copies objects and components, parent before children, but no registered field values: those
// wait until `copy` knows the whole tree.
void CloneInto(const SceneObject& src, SceneObject* parentCopy, ObjectTree& tree, TreeCopy& copy,
               std::vector<std::pair<const Component*, Component*>>& comps) {
    auto obj = std::make_unique<SceneObject>(src.name());
    SceneObject* o = obj.get();
    o->SetTag(src.tag());
    o->SetLayer(src.layer());
    o->transform().SetLocal(src.transform().localPosition(), src.transform().localRotation(),
                            src.transform().localScale());
    if (!src.activeSelf()) o->SetActive(false);  // detached: just the switch
    copy.map[&src] = o;
    for (auto& c : src.components()) {
        const TypeInfo* t = c->type() ? c->type() : TypeRegistry::Instance().TypeOf(c.get());
        // A component that cannot be created is left out of the copy with an error, and the rest
        // of the tree is still copied.
        if (!t || !t->create || !t->isComponent) {
            const Component& component = *c;  // typeid of a plain reference: nothing to evaluate
            Log::Error("cannot copy component {} of '{}': its type is not registered",
                       typeid(component).name(), src.name());
            continue;
        }
        // `create` returns a T* as void*, so toObject must convert it to Object* before the cast
        // to Component*.
        auto* nc = static_cast<Component*>(t->toObject(t->create()));
        nc->SetTypeInfo(t);
        if (!c->enabled()) nc->SetEnabled(false);
        o->AddComponent(std::unique_ptr<Component>(nc));
        copy.map[c.get()] = nc;
        comps.emplace_back(c.get(), nc);
    }
    // Pushed before the recursion, so the root ends up first, as RegisterObjects expects. `o`
    // stays valid because only the owning pointer moves.
    tree.objects.push_back(std::move(obj));
    if (parentCopy) {
        // Detached objects: link the transforms directly (no scene yet).
        o->transform().SetParent(&parentCopy->transform(), false);
    }
    for (Transform* ch : src.transform().children()) CloneInto(ch->sceneObject(), o, tree, copy, comps);
}

}  // namespace

SceneObject* Scene::Instantiate(const SceneObject& original, Transform* parent) {
    // The copy keeps the original's local position, rotation and scale, now relative to `parent`.
    return Adopt(CloneTree(original), parent);
}

// The result is detached: its components get no wake, enable or start calls until it is adopted.
ObjectTree Scene::CloneTree(const SceneObject& original) {
    ObjectTree tree;
    TreeCopy copy;
    std::vector<std::pair<const Component*, Component*>> comps;
    CloneInto(original, nullptr, tree, copy, comps);
    // Second pass: a field of the first component may point at the last one, so fields are copied
    // only once the map is complete.
    for (auto& [src, dst] : comps) {
        const TypeInfo* t = dst->type();
        void* d = t->fromObject(dst);
        void* s = t->fromObject(const_cast<Component*>(src));
        t->ForEachFieldBaseFirst([&](const FieldInfo& f) { f.ops->Copy(f.In(d), f.In(s), copy); });
    }
    return tree;
}

SceneObject* Scene::Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                Transform* parent) {
    return Adopt(CloneTree(original), position, rotation, parent);
}

// ---- activation ----

void Scene::QueueStart(Component* c) {
    // A component starts once in its life. One switched off and on before its start can be queued
    // twice; RunStarts skips the second entry.
    if (!c->m_started) m_pendingStart.push_back(c);
}

void Scene::ActivateComponents(SceneObject& obj) {
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < obj.m_components.size(); ++i) {
        Component* c = obj.m_components[i].get();
        if (c->m_dead) continue;
        if (!c->m_woken) {
            // Set before the call, so an activation from within OnWake does not wake it twice.
            c->m_woken = true;
            c->OnWake();
        }
        // The callback may have switched off or destroyed the object. The remaining components are
        // then left alone, and their flags let a later activation carry on from there.
        if (!obj.m_activeInHierarchy || obj.m_dead) return;
        if (c->m_enabled && !c->m_enableSent && !c->m_dead) {
            c->m_enableSent = true;
            c->OnEnable();
            QueueStart(c);
        }
        if (!obj.m_activeInHierarchy || obj.m_dead) return;
    }
}

void Scene::DeactivateComponents(SceneObject& obj) {
    for (size_t i = 0; i < obj.m_components.size(); ++i) {
        Component* c = obj.m_components[i].get();
        // Routines stop before OnDisable is sent, and also for components that are themselves
        // disabled.
        if (c->m_routines > 0) StopRoutines(*c);
        SendDisable(*c);
    }
}

// Pairs each OnDisable with an earlier OnEnable. The flag is cleared before the call, so a nested
// deactivation cannot send it twice.
void Scene::SendDisable(Component& c) {
    if (!c.m_enableSent || c.m_dead) return;
    c.m_enableSent = false;
    c.OnDisable();
}

// Refs read null from here on, but the component stays allocated and in the frame lists until
// FreeDead sweeps them.
void Scene::MarkDead(Component& c) {
    c.m_dead = true;
    c.MarkDestroyed();
    SceneObject::HierarchyChanged();
    m_listsDirty = true;
}

// ---- destruction ----

void Scene::Destroy(SceneObject* obj) {
    // Only queues the object; EndOfFrame does the work. Null, dead and other scenes' objects are
    // ignored, and a repeated request keeps one entry.
    if (!obj || obj->m_dead || obj->m_scene != this) return;
    if (std::find(m_pendingDestroy.begin(), m_pendingDestroy.end(), obj) == m_pendingDestroy.end())
        m_pendingDestroy.push_back(obj);
}

void Scene::Destroy(Component* c) {
    if (!c || c->m_dead) return;
    if (std::find(m_pendingDestroyComponents.begin(), m_pendingDestroyComponents.end(), c) ==
        m_pendingDestroyComponents.end())
        m_pendingDestroyComponents.push_back(c);
}

// Runs the callbacks inside this call, yet the memory still waits for FreeDead.
void Scene::DestroyNow(SceneObject* obj) {
    if (!obj || obj->m_dead || obj->m_scene != this) return;
    DestroyTreeNow(obj);
}

void Scene::DestroyNow(Component* c) {
    if (!c || c->m_dead) return;
    DestroyComponentNow(c, true);
}

// The order is routines, OnDisable, OnDestroy, then dead. OnDestroy goes only to a component that
// has woken.
void Scene::DestroyComponentNow(Component* c, bool sendCallbacks) {
    if (c->m_dead) return;
    if (c->m_routines > 0) StopRoutines(*c);
    if (sendCallbacks) {
        SendDisable(*c);
        if (c->m_woken) c->OnDestroy();
        // The callbacks above may have started new routines.
        if (c->m_routines > 0) StopRoutines(*c);
    }
    MarkDead(*c);
    // Free the component itself at the end of the frame, unless its object goes too.
    SceneObject* o = c->m_owner;
    if (!o->m_dead) {
        auto& v = o->m_components;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == c) {
                m_deadComponents.push_back(std::move(*it));
                v.erase(it);
                break;
            }
    }
}

void Scene::DestroyTreeNow(SceneObject* obj) {
    // Collect the subtree, parent first.
    std::vector<SceneObject*> all;
    // Children are pushed in reverse so that they come off the stack in their own order: A with
    // children B and C, where B has child D, gives A, B, D, C.
    std::vector<SceneObject*> stack{obj};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->m_dead) continue;
        all.push_back(o);
        auto& kids = o->m_transform.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->sceneObject());
    }
    // OnDisable for what was enabled, then OnDestroy for what woke.
    for (SceneObject* o : all)
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component* c = o->m_components[i].get();
            if (c->m_routines > 0) StopRoutines(*c);
            SendDisable(*c);
        }
    // A separate loop, so the whole tree has been sent OnDisable before the first OnDestroy.
    // Components die one by one here: a handler can still reach those after it through Refs, while
    // those before it read null.
    for (SceneObject* o : all)
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component* c = o->m_components[i].get();
            if (c->m_dead) continue;
            if (c->m_woken) c->OnDestroy();
            if (c->m_routines > 0) StopRoutines(*c);
            MarkDead(*c);
        }
    SceneObject::HierarchyChanged();
    for (SceneObject* o : all) {
        // Objects are marked only after the component callbacks, so an OnDestroy handler can still
        // use its object.
        o->m_dead = true;
        o->m_activeInHierarchy = false;
        o->MarkDestroyed();
    }
    // Only the top is unlinked from its living parent; FreeDead cuts the links inside the subtree.
    obj->m_transform.Detach();
    m_listsDirty = true;
    m_objectsDirty = true;
}

void Scene::KeepAcrossLoads(SceneObject* obj) {
    if (!obj || obj->m_dead) return;
    if (SceneObject* p = obj->parentObject()) {
        Log::Error("KeepAcrossLoads works on root objects only ('{}' has parent '{}')", obj->name(),
                   p->name());
        return;
    }
    // Clear passes over roots with this flag, and their children stay with them because Clear
    // starts from roots only.
    obj->m_keep = true;
}

// Takes dead entries out of the lists before their memory is freed. It must not run while one of
// these lists is being walked, as it shifts their entries.
void Scene::FreeDead() {
    if (m_objectsDirty) {
        // m_moved holds plain pointers into the objects, so it is purged while they can still be
        // read.
        std::erase_if(m_moved, [](Transform* t) { return t->sceneObject().m_dead; });
        for (auto& o : m_objects)
            if (o->m_dead) {
                // Whatever a callback attached during the destroy goes with the object.
                for (auto& c : o->m_components)
                    if (!c->m_dead) {
                        if (c->m_routines > 0) StopRoutines(*c);
                        MarkDead(*c);
                    }
                m_graveyard.push_back(std::move(o));
            }
        std::erase_if(m_objects, [](const std::unique_ptr<SceneObject>& o) { return !o; });
        m_objectsDirty = false;
    }
    // Has to follow the object sweep, which may mark further components dead and set this flag
    // again.
    if (m_listsDirty) {
        auto dead = [](Component* c) { return c->m_dead; };
        std::erase_if(m_all, dead);
        std::erase_if(m_update, dead);
        std::erase_if(m_lateUpdate, dead);
        std::erase_if(m_physicsStep, dead);
        std::erase_if(m_gui, dead);
        std::erase_if(m_pendingStart, dead);
        m_listsDirty = false;
    }
    // Children are unlinked from dead parents before anything is freed.
    for (auto& o : m_graveyard) {
        // A living child still attached to a dead object is left without a parent.
        for (Transform* c : o->m_transform.m_children) c->m_parent = nullptr;
        o->m_transform.m_children.clear();
        o->m_transform.m_parent = nullptr;
    }
    if (!m_graveyard.empty()) SceneObject::HierarchyChanged();
    m_graveyard.clear();
    m_deadComponents.clear();
}

void Scene::EndOfFrame() {
    // Destroys requested during this loop (by OnDestroy handlers) run in the same pass.
    while (!m_pendingDestroy.empty() || !m_pendingDestroyComponents.empty()) {
        // Taken into a local list because handlers may add requests while it is walked; the outer
        // loop picks those up.
        auto comps = std::move(m_pendingDestroyComponents);
        m_pendingDestroyComponents.clear();
        for (Component* c : comps)
            if (!c->m_dead) DestroyComponentNow(c, true);
        auto objs = std::move(m_pendingDestroy);
        m_pendingDestroy.clear();
        // With a parent and its child both queued, destroying the parent takes the child along, so
        // the child's entry must be skipped.
        for (SceneObject* o : objs)
            if (!o->m_dead) DestroyTreeNow(o);
    }
    // Systems are called while dead objects are still allocated, so they can let go of pointers to
    // them.
    for (auto& s : m_systems) s->EndOfFrame();
    FreeDead();
}

// Destroys the roots not marked by KeepAcrossLoads and frees them at once.
void Scene::Clear() {
    // Collected first, as OnDestroy handlers may create objects and grow m_objects. Roots created
    // that way are not in this list and survive.
    std::vector<SceneObject*> roots;
    for (auto& o : m_objects)
        if (!o->m_dead && !o->parentObject() && !o->m_keep) roots.push_back(o.get());
    for (SceneObject* r : roots)
        if (!r->m_dead) DestroyTreeNow(r);
    // Destroys requested for what survives (kept objects) still run at the next end of frame.
    std::erase_if(m_pendingDestroy, [](SceneObject* o) { return o->m_dead; });
    // Dead entries must leave the queues before FreeDead, or the next EndOfFrame would read freed
    // memory.
    std::erase_if(m_pendingDestroyComponents, [](Component* c) { return c->m_dead; });
    for (auto& s : m_systems) s->EndOfFrame();
    FreeDead();
}

// ---- lookups ----

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    for (auto& o : m_objects)
        if (!o->m_dead && !o->parentObject()) out.push_back(o.get());
    return out;
}

// Returns the earliest registered match among active objects; inactive ones are not found.
SceneObject* Scene::Find(std::string_view name) const {
    for (auto& o : m_objects)
        if (!o->m_dead && o->activeInHierarchy() && o->name() == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::FindWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : m_objects)
        if (!o->m_dead && o->activeInHierarchy() && o->tag() == tag) out.push_back(o.get());
    return out;
}

void Scene::TakeMovedTransforms(std::vector<Transform*>& out) {
    for (Transform* t : m_moved) {
        // Cleared even for transforms skipped below, since the whole list is emptied and they must
        // be able to queue again.
        t->m_queuedAsMoved = false;
        if (t->sceneObject().m_dead || !t->m_tracked) continue;
        t->localToWorldMatrix();
        out.push_back(t);
    }
    m_moved.clear();
}

// ---- frame phases ----

void Scene::RunStarts() {
    // The two lists trade storage, so a steady frame that enables components allocates nothing.
    std::vector<Component*> nested;  // a start that runs the starts again gets a list of its own
    std::vector<Component*>& batch = m_runningStarts ? nested : m_startBatch;
    const bool outer = !m_runningStarts;
    m_runningStarts = true;
    // An OnStart may enable further components; they land in m_pendingStart and start within this
    // same call.
    while (!m_pendingStart.empty()) {
        batch.clear();
        batch.swap(m_pendingStart);
        for (Component* c : batch) {
            if (c->m_dead || c->m_started) continue;
            if (!c->m_enableSent || !c->isActiveAndEnabled()) continue;  // queued again on enable
            // A component held back by edit mode leaves the queue here and needs to be queued
            // again to start.
            if (!Runs(c)) continue;
            // Set before the call, so a nested RunStarts does not start it a second time.
            c->m_started = true;
            c->OnStart();
        }
    }
    batch.clear();
    if (outer) m_runningStarts = false;
}

// Requiring m_started guarantees that OnStart comes before the first frame callback.
bool Scene::GetsFrameCallbacks(const Component& c) {
    return c.m_started && !c.m_dead && c.m_enabled && c.m_owner->m_activeInHierarchy;
}

template <void (Component::*callback)()>
void Scene::RunFrameCallback(const std::vector<Component*>& list) {
    // The list may grow during a callback, which would invalidate iterators. Dead components stay
    // listed until FreeDead, so indices do not shift, and the test just before the call skips one
    // that was disabled or destroyed earlier in the pass.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (GetsFrameCallbacks(*c)) (c->*callback)();
    }
}

void Scene::RunPhysicsStep(float dt) {
    if (m_editMode) return;
    RunFrameCallback<&Component::OnPhysicsStep>(m_physicsStep);
    // Systems step after the OnPhysicsStep callbacks and before the routines, so a resumed routine
    // sees the results of the step.
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->PhysicsStep(dt);
    RunFixedClockRoutines();
}

void Scene::RunFixedClockRoutines() {
    double now = m_engine.time();  // the step's time
    size_t n = m_routines.size();  // routines started during this pass wait for the next step
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = m_routines[i];
        if (!e.handle || e.dropped) continue;
        auto& p = e.handle.promise();
        if (p.wait != Routine::promise_type::Wait::Seconds || !p.fixedClock) continue;
        // The small margin absorbs rounding in summed step times: at 0.4999999999 a wait ending at
        // 0.5 is due now and not a whole step later.
        if (now + 1e-9 >= p.until) {
            RunRoutineStep(i);
            any = true;
        }
    }
    // Finished entries are removed only after the loop, as `i` and `n` rely on steady positions.
    if (any) std::erase_if(m_routines, [](const RoutineEntry& e) { return !e.handle; });
}

void Scene::RunUpdates() {
    RunFrameCallback<&Component::OnUpdate>(m_update);
}

void Scene::RunLateUpdates() {
    RunFrameCallback<&Component::OnLateUpdate>(m_lateUpdate);
}

void Scene::RunDrawGui() {
    RunFrameCallback<&Component::OnDrawGui>(m_gui);
}

// ---- routines ----

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    // When refused, the returned id is zero and the routine is destroyed with the parameter, its
    // body never run.
    if (!routine.valid() || owner.m_dead || !owner.m_owner->m_activeInHierarchy) return {};
    RoutineEntry e;
    e.handle = routine.Release();
    e.owner = &owner;
    e.id = ++m_nextRoutine;
    // Listed before it first runs, so that code in its body can already stop it through its owner.
    m_routines.push_back(e);
    ++owner.m_routines;
    RoutineId id{e.id};
    RunRoutineStep(m_routines.size() - 1);
    return id;
}

void Scene::RunRoutineStep(size_t i) {
    // While this is set, a stop coming from the routine's own body only marks the entry, since a
    // coroutine may be destroyed only while suspended.
    m_routines[i].running = true;
    // A copy of the handle, because a routine started inside the call can make the vector
    // reallocate.
    Routine::Handle h = m_routines[i].handle;
    h.resume();
    // The vector may have grown inside the call: find the entry again by id.
    RoutineEntry& e = m_routines[i];
    e.running = false;
    // The promise stores an escaped exception, so it does not pass through resume(). It is logged
    // here and ends this routine alone.
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& ex) {
            Log::Error("routine of '{}' failed: {}", e.owner->m_dead ? std::string("?") : e.owner->name(),
                       ex.what());
        } catch (...) {
            Log::Error("routine failed");
        }
        e.dropped = true;
    }
    // Also completes a stop asked for during the step: if the body destroyed its own object, the
    // entry was only marked, and the frame is destroyed here.
    if (h.done() || e.dropped) DropRoutineAt(i);
}

void Scene::DropRoutineAt(size_t i) {
    RoutineEntry& e = m_routines[i];
    if (!e.handle) return;
    e.dropped = true;
    if (e.running) return;  // destroyed once it suspends
    e.handle.destroy();
    // An empty handle marks the entry for the sweep and makes a second drop return early, so the
    // owner's count falls only once.
    e.handle = {};
    --e.owner->m_routines;
}

void Scene::StopRoutine(Component& owner, RoutineId id) {
    // Both must match: an id belonging to another component's routine does nothing.
    for (size_t i = 0; i < m_routines.size(); ++i)
        if (m_routines[i].id == id.value && m_routines[i].owner == &owner) DropRoutineAt(i);
}

// Walks the routines of the whole scene, so callers check the component's own count first.
void Scene::StopRoutines(Component& owner) {
    for (size_t i = 0; i < m_routines.size(); ++i)
        if (m_routines[i].owner == &owner && m_routines[i].handle) DropRoutineAt(i);
}

size_t Scene::routineCount() const {
    size_t n = 0;
    // A routine stopped from its own body no longer counts, even before it suspends.
    for (auto& r : m_routines) n += r.handle && !r.dropped;
    return n;
}

void Scene::RunRoutines() {
    uint64_t frame = m_engine.frameCount();
    double now = m_engine.time();
    size_t n = m_routines.size();  // routines started during this pass wait for the next
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = m_routines[i];
        if (!e.handle || e.dropped) continue;
        auto& p = e.handle.promise();
        const bool seconds = p.wait == Routine::promise_type::Wait::Seconds;
        if (seconds && p.fixedClock) continue;  // resumed by the physics steps
        // A routine never resumes in the frame it was suspended in: NextFrame awaited in frame 7
        // is due in frame 8, and WaitSeconds{0} waits as long. WaitSeconds{0.5} awaited at time
        // 2.0 also needs the clock to reach 2.5.
        bool due = frame > p.frame && (!seconds || now + 1e-9 >= p.until);
        if (due) RunRoutineStep(i);
    }
    std::erase_if(m_routines, [](const RoutineEntry& e) { return !e.handle; });
}

}  // namespace engine
