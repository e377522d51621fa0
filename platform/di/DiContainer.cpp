/*
 * Finds bindings by contract type along a chain of containers, makes or reuses the objects behind
 * them, fills their marked fields and runs their Initialize and Dispose. ResolveId goes through
 * FindBinding to Produce on the container that owns the binding, and Adjust then applies the
 * binding's caster. Making an object can inject its fields, which calls ResolveId again, so
 * Produce has to cope with being re-entered. Objects travel as untyped pointers, so the caster
 * must run before one is used as a contract.
 */
#include "platform/di/DiContainer.h"

#include <algorithm>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace platform::di {

namespace {
// The table is built on the first call, so registrations made during static initialisation work in
// whatever order the source files are initialised.
std::unordered_map<std::type_index, HolderAdapter>& HolderTable() {
    static std::unordered_map<std::type_index, HolderAdapter> t;
    return t;
}
std::unordered_map<std::type_index, std::vector<InterfaceEntry>>& InterfaceTable() {
    static std::unordered_map<std::type_index, std::vector<InterfaceEntry>> t;
    return t;
}
}  // namespace

void Holders::Add(std::type_index holder, HolderAdapter a) {
    // emplace keeps the first adapter registered for a holder type; a later one is ignored.
    HolderTable().emplace(holder, a);
}
const HolderAdapter* Holders::Find(std::type_index holder) {
    auto& t = HolderTable();
    auto it = t.find(holder);
    // The pointer outlives later Add calls, since an unordered_map does not move its elements when
    // it rehashes.
    return it == t.end() ? nullptr : &it->second;
}

void Interfaces::Add(std::type_index t, InterfaceEntry e) {
    auto& v = InterfaceTable()[t];
    for (auto& x : v)
        if (x.iface == e.iface) return;
    v.push_back(e);
}
const std::vector<InterfaceEntry>& Interfaces::Of(std::type_index t) {
    // Lets an unregistered type return a reference too, without adding an entry to the table.
    static const std::vector<InterfaceEntry> none;
    auto& tab = InterfaceTable();
    auto it = tab.find(t);
    return it == tab.end() ? none : it->second;
}

// ---- lookup ----

detail::Binding* DiContainer::FindBinding(std::type_index contract, DiContainer** owner) {
    // The nearest container wins, and within it the earliest matching binding, so a child's
    // binding hides its parent's. The owner is written only on a match.
    for (DiContainer* c = this; c; c = c->m_parent)
        for (auto& b : c->m_bindings)
            if (b->CasterFor(contract)) {
                *owner = c;
                return b.get();
            }
    return nullptr;
}

bool DiContainer::HasBinding(std::type_index t) const {
    DiContainer* owner = nullptr;
    return const_cast<DiContainer*>(this)->FindBinding(t, &owner) != nullptr;
}

std::shared_ptr<void> DiContainer::ResolveId(std::type_index contract, bool optional) {
    DiContainer* owner = nullptr;
    detail::Binding* b = FindBinding(contract, &owner);
    if (!b) {
        if (!optional) engine::Log::Error("DI: no binding for type {}", TypeName(contract));
        return nullptr;
    }
    // Produce runs on the owner, not on this container, so a parent's object is stored in the
    // parent and its own dependencies are looked up from there.
    return Adjust(owner->Produce(*b), b->CasterFor(contract));
}

std::vector<std::shared_ptr<void>> DiContainer::ResolveAllId(std::type_index contract) {
    std::vector<std::shared_ptr<void>> out;
    std::vector<DiContainer*> chain;
    for (DiContainer* c = this; c; c = c->m_parent) chain.push_back(c);
    std::reverse(chain.begin(), chain.end());  // parents' bindings first
    for (DiContainer* c : chain)
        for (auto& b : c->m_bindings)
            if (Caster cast = b->CasterFor(contract))
                if (auto p = c->Produce(*b)) out.push_back(Adjust(p, cast));
    return out;
}

std::shared_ptr<void> DiContainer::Produce(detail::Binding& b) {
    // A component belongs to the scene, so its stored pointer stays non-null after it is
    // destroyed; only the tracked reference shows whether it still exists.
    auto live = [&b](const std::shared_ptr<void>& p, const engine::RefBase& alive) {
        return p && (!b.tracksObject || alive.object() != nullptr);
    };
    if (b.lifetime == Lifetime::Cached && live(b.cached, b.alive)) return b.cached;
    if (b.lifetime == Lifetime::Single) {
        // Singles are keyed by concrete type: two Single bindings of one class under different
        // contracts share the first object made. Its liveness is kept beside it because the other
        // binding's own reference was never set.
        auto it = m_singles.find(b.concrete);
        if (it != m_singles.end() && live(it->second, m_singleAlive[b.concrete])) return it->second;
    }
    if (b.isInstance) return b.cached;
    // A stored component that has died is reported, not silently made again.
    if (b.tracksObject && (b.cached || m_singles.count(b.concrete))) {
        engine::Log::Error("DI: the {} component bound here was destroyed", TypeName(b.concrete));
        return nullptr;
    }
    if (!b.create) {
        engine::Log::Error("DI: the binding of {} says nothing about how to make it", TypeName(b.concrete));
        return nullptr;
    }
    // If A needs B and B needs A, the second request for A finds the flag set and gets null
    // instead of recursing without end.
    if (b.resolving) {
        engine::Log::Error("DI: circular dependency while making {}", TypeName(b.concrete));
        return nullptr;
    }
    b.resolving = true;
    std::shared_ptr<void> p = b.create(*this);
    b.resolving = false;
    // A failure is not stored, so the next request tries again.
    if (!p) return nullptr;
    if (b.lifetime == Lifetime::Cached) b.cached = p;
    if (b.lifetime == Lifetime::Single) {
        m_singles[b.concrete] = p;
        // Copied only after create has run, because InstantiateFromTemplate sets b.alive during
        // that call.
        m_singleAlive[b.concrete] = b.alive;
    }
    return p;
}

std::shared_ptr<void> DiContainer::InstantiateFromTemplate(
    std::shared_ptr<engine::Template> tmpl, const std::string& path, std::type_index component,
    const std::function<engine::Component*(engine::SceneObject&)>& find, detail::Binding& b) {
    if (!engine::Engine::Current()) {
        engine::Log::Error("DI: no running engine to instantiate template '{}' for {}", path,
                           TypeName(component));
        return nullptr;
    }
    if (!tmpl) tmpl = engine::Assets::LoadTemplate(path);  // logs what is wrong with it
    if (!tmpl) {
        engine::Log::Error("DI: template '{}' for {} could not be loaded", path, TypeName(component));
        return nullptr;
    }
    engine::SceneObject* obj = engine::Instantiate(*tmpl);
    engine::Component* c = obj ? find(*obj) : nullptr;
    if (!c) {
        engine::Log::Error("DI: template '{}' has no {} component", path, TypeName(component));
        if (obj) engine::Destroy(obj);
        return nullptr;
    }
    // A required field that could not be filled discards the whole new object, so no half-injected
    // one stays in the scene.
    if (!InjectObject(*c)) {
        engine::Destroy(obj);
        return nullptr;
    }
    b.alive = engine::RefBase(c->refSlot());
    // The scene owns the component; the container only points at it.
    const engine::TypeInfo* t = engine::TypeRegistry::Instance().TypeOf(c);
    // Under multiple inheritance the engine base may sit at a different address from the full
    // object, so the registered conversion is preferred to the plain cast.
    void* most = t && t->fromObject ? t->fromObject(c) : static_cast<void*>(c);
    return std::shared_ptr<void>(most, [](void*) {});
}

// ---- injection ----

bool DiContainer::InjectObject(engine::Object& target) {
    const engine::TypeInfo* t = engine::TypeRegistry::Instance().TypeOf(&target);
    if (!t) return true;  // an unregistered type has no marked fields
    void* most = t->fromObject ? t->fromObject(&target) : static_cast<void*>(&target);
    return InjectFields(most, t, t->name);
}

bool DiContainer::InjectFields(void* instance, const engine::TypeInfo* type, const std::string& what) {
    if (!type || !instance) return true;
    bool ok = true;
    // A missing required field does not stop the loop: the rest are still filled and each gap is
    // logged. An optional field without a value keeps what it had.
    type->ForEachFieldOwnFirst([&](const engine::FieldInfo& f) {
        bool required = f.Has("Inject");
        if (!required && !f.Has("InjectOptional")) return;
        const HolderAdapter* h = Holders::Find(f.valueType);
        std::shared_ptr<void> p;
        // Asked for as optional even when required, so that the error is logged below with the
        // field's name.
        if (h) p = ResolveId(h->contract, /*optional=*/true);
        if (!p) {
            if (required) {
                engine::Log::Error("DI: cannot inject {}.{}: no binding for {}", what, f.name,
                                   h ? TypeName(h->contract) : CppTypeName(f.valueType));
                ok = false;
            }
            return;
        }
        h->assign(f.In(instance), p);
    });
    return ok;
}

void DiContainer::InjectInstances() {
    if (m_instancesInjected) return;
    // Set before the loop, so a repeated or nested call does nothing.
    m_instancesInjected = true;
    for (auto& b : m_bindings) {
        if (!b->isInstance || !b->cached) continue;
        const engine::TypeInfo* t = engine::TypeRegistry::Instance().Find(b->concrete);
        if (t && t->isObject && t->toObject)
            InjectObject(*t->toObject(b->cached.get()));
        else
            InjectFields(b->cached.get(), t, TypeName(b->concrete));
    }
}

void DiContainer::ResolveNonLazy() {
    for (size_t i = 0; i < m_bindings.size(); ++i)  // a binding made meanwhile is made too
        if (m_bindings[i]->nonLazy) Produce(*m_bindings[i]);
}

void DiContainer::InitializeAll() {
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        // The reference stays good if Initialize adds bindings: the list holds pointers, so its
        // growth does not move the bindings themselves.
        detail::Binding& b = *m_bindings[i];
        Caster cast = b.CasterFor(typeid(IInitializable));
        if (!cast) continue;
        auto p = Produce(b);
        if (!p) continue;
        void* raw = p.get();
        // Compared by object address, so an object reached through several bindings is initialised
        // once, also across repeated calls.
        if (std::find(m_initialized.begin(), m_initialized.end(), raw) != m_initialized.end()) continue;
        m_initialized.push_back(raw);
        static_cast<IInitializable*>(cast(raw))->Initialize();
    }
}

void DiContainer::DisposeAll() {
    std::vector<void*> done;
    // Runs backwards: bindings A, B, C are disposed as C, B, A. It reads stored objects instead of
    // calling Produce, so nothing is created merely to be disposed.
    for (size_t i = m_bindings.size(); i-- > 0;) {
        detail::Binding& b = *m_bindings[i];
        Caster cast = b.CasterFor(typeid(IDisposable));
        if (!cast) continue;
        std::shared_ptr<void> p;
        if (b.lifetime == Lifetime::Cached || b.isInstance)
            p = b.cached;
        else if (b.lifetime == Lifetime::Single) {
            auto it = m_singles.find(b.concrete);
            if (it != m_singles.end()) p = it->second;
        }
        // Skips objects never made and components the scene has already destroyed.
        if (!p || (b.tracksObject && !b.alive.object())) continue;
        if (std::find(done.begin(), done.end(), p.get()) != done.end()) continue;
        done.push_back(p.get());
        static_cast<IDisposable*>(cast(p.get()))->Dispose();
    }
}

}  // namespace platform::di
