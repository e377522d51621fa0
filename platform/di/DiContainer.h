#pragma once
// The dependency-injection container.
//
//   container.Bind<IStorage>().To<Storage>().AsSingle();
//   container.Bind<Config>().FromInstance(config);
//   container.BindInterfacesAndSelfTo<Manager>().AsSingle().NonLazy();
//   container.Bind<Service>().FromComponentInNewTemplate("Prefabs/Service").AsSingle().NonLazy();
//   container.BindFactory<Action, ActionCommand, ActionCommand::Factory>();
//   auto storage = container.Resolve<IStorage>();
//
// Lifetimes: transient (a new object on every request, the default), cached (one object per
// binding) and single (one object per concrete type in this container, shared by every
// single binding of that type). Objects are made on first request unless the binding is
// NonLazy, in which case ResolveNonLazy (run by the context after its installers) makes them
// in binding order.
//
// Objects the container makes, and instances bound with FromInstance, get their fields marked
// "Inject" (required) or "InjectOptional" in their Describe filled from the container. A field
// receives an instance through its holder type: std::shared_ptr<I>, I*, engine::Ref<I> (for
// engine objects) or a plain copyable value I. An optional field stays at its default when
// nothing is bound; a required one that cannot be filled makes the creation fail.
//
// Failures (an unbound type, a circular dependency, a missing template) are logged as errors
// and give null; nothing is thrown to the caller.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "platform/di/Contracts.h"
#include "platform/di/Interfaces.h"
#include "platform/di/TypeNames.h"
#include "platform/json/JsonSerializer.h"  // the field codec of std::shared_ptr holders

namespace platform::di {

enum class Lifetime { Transient, Cached, Single };

class DiContainer;

template <class TParam, class TValue>
class PlaceholderFactory;

namespace detail {

struct Binding {
    std::vector<std::pair<std::type_index, Caster>> contracts;  // from the concrete pointer
    std::type_index concrete = typeid(void);
    std::function<std::shared_ptr<void>(DiContainer&)> create;
    Lifetime lifetime = Lifetime::Transient;
    bool nonLazy = false;
    bool isInstance = false;
    std::shared_ptr<void> cached;
    engine::RefBase alive;  // for engine objects: reads null once destroyed
    bool tracksObject = false;
    bool resolving = false;

    Caster CasterFor(std::type_index t) const {
        for (auto& [c, cast] : contracts)
            if (c == t) return cast;
        return nullptr;
    }
};

template <class C>
void* ObjectOf(void* p) {
    if constexpr (std::is_base_of_v<engine::Object, C>)
        return static_cast<engine::Object*>(static_cast<C*>(p));
    else
        return nullptr;
}

}  // namespace detail

template <class... Contracts>
class BindingBuilder {
public:
    BindingBuilder(DiContainer& c, detail::Binding& b) : m_container(c), m_binding(b) {}

    // Creates a new C for each object the lifetime asks for.
    template <class C>
    BindingBuilder& To();
    // Always this instance (its injected fields are filled when the context installs).
    template <class C>
    BindingBuilder& FromInstance(std::shared_ptr<C> instance);
    // The object a function makes (no field injection).
    template <class C>
    BindingBuilder& FromMethod(std::function<std::shared_ptr<C>(DiContainer&)> make);
    // The C component of a new instance of a template (found on its root or below); the
    // component's fields are injected after the instance has been created.
    template <class C = std::tuple_element_t<0, std::tuple<Contracts...>>>
    BindingBuilder& FromComponentInNewTemplate(std::string templatePath);
    template <class C = std::tuple_element_t<0, std::tuple<Contracts...>>>
    BindingBuilder& FromComponentInNewTemplate(std::shared_ptr<engine::Template> tmpl);

    BindingBuilder& AsTransient() {
        m_binding.lifetime = Lifetime::Transient;
        return *this;
    }
    BindingBuilder& AsCached() {
        m_binding.lifetime = Lifetime::Cached;
        return *this;
    }
    BindingBuilder& AsSingle() {
        m_binding.lifetime = Lifetime::Single;
        return *this;
    }
    BindingBuilder& NonLazy() {
        m_binding.nonLazy = true;
        return *this;
    }

private:
    template <class C>
    void SetConcrete();

    DiContainer& m_container;
    detail::Binding& m_binding;
};

class DiContainer {
public:
    explicit DiContainer(DiContainer* parent = nullptr) : m_parent(parent) {}
    DiContainer(const DiContainer&) = delete;
    DiContainer& operator=(const DiContainer&) = delete;

    DiContainer* parent() const { return m_parent; }

    // A binding requested under every listed contract; the first is also the default concrete
    // type when no To/From is given.
    template <class... Contracts>
    BindingBuilder<Contracts...> Bind() {
        static_assert(sizeof...(Contracts) > 0);
        (Holders::Register<Contracts>(), ...);
        auto& b = NewBinding();
        BindingBuilder<Contracts...> builder(*this, b);
        using First = std::tuple_element_t<0, std::tuple<Contracts...>>;
        if constexpr (sizeof...(Contracts) == 1 && !std::is_abstract_v<First> &&
                      std::is_default_constructible_v<First>)
            builder.template To<First>();
        return builder;
    }
    // C under itself, every interface declared for it or its registered bases (Interfaces::
    // Declare), and the lifecycle contracts it implements.
    template <class C>
    BindingBuilder<C> BindInterfacesAndSelfTo();

    // A factory of TValue taking one argument; TFactory derives from PlaceholderFactory<TParam,
    // TValue> and adds nothing. The factory itself is cached.
    template <class TParam, class TValue, class TFactory = PlaceholderFactory<TParam, TValue>>
    void BindFactory();

    bool HasBinding(std::type_index t) const;
    template <class T>
    bool HasBinding() const {
        return HasBinding(typeid(T));
    }

    // The object bound under T; null with an error logged when nothing is bound or creation fails.
    template <class T>
    std::shared_ptr<T> Resolve() {
        return std::static_pointer_cast<T>(ResolveId(typeid(T), false));
    }
    // As Resolve, but silent when nothing is bound.
    template <class T>
    std::shared_ptr<T> TryResolve() {
        return std::static_pointer_cast<T>(ResolveId(typeid(T), true));
    }
    template <class T>
    std::vector<std::shared_ptr<T>> ResolveAll() {
        std::vector<std::shared_ptr<T>> out;
        for (auto& p : ResolveAllId(typeid(T))) out.push_back(std::static_pointer_cast<T>(p));
        return out;
    }
    // Type-erased forms: the pointer addresses the contract's subobject.
    std::shared_ptr<void> ResolveId(std::type_index contract, bool optional);
    std::vector<std::shared_ptr<void>> ResolveAllId(std::type_index contract);

    // A new T made with these arguments, its fields injected (null when injection failed).
    template <class T, class... A>
    std::shared_ptr<T> Instantiate(A&&... args) {
        auto p = std::make_shared<T>(std::forward<A>(args)...);
        return Inject(*p) ? p : nullptr;
    }
    // Fills the fields of `target` marked "Inject"/"InjectOptional"; false (errors logged) when a
    // required one cannot be filled.
    template <class T>
    bool Inject(T& target) {
        if constexpr (std::is_base_of_v<engine::Object, T>)
            return InjectObject(target);
        else
            return InjectFields(&target, engine::TypeRegistry::Instance().Of<T>(), TypeName(typeid(T)));
    }
    // An engine object, under its registered runtime type.
    bool InjectObject(engine::Object& target);
    bool InjectFields(void* instance, const engine::TypeInfo* type, const std::string& what);

    // Makes the objects of NonLazy bindings, in binding order.
    void ResolveNonLazy();
    // Initialize on every object bound under IInitializable (each once, in binding order).
    void InitializeAll();
    // Dispose on every existing object bound under IDisposable, in reverse binding order.
    void DisposeAll();

    // Fills FromInstance objects (run once by the context before the non-lazy pass).
    void InjectInstances();

    size_t bindingCount() const { return m_bindings.size(); }

private:
    template <class... C>
    friend class BindingBuilder;

    detail::Binding& NewBinding() {
        m_bindings.push_back(std::make_unique<detail::Binding>());
        return *m_bindings.back();
    }
    std::shared_ptr<void> Produce(detail::Binding& b);
    detail::Binding* FindBinding(std::type_index contract, DiContainer** owner);
    static std::shared_ptr<void> Adjust(const std::shared_ptr<void>& concrete, Caster cast) {
        return concrete ? std::shared_ptr<void>(concrete, cast(concrete.get())) : nullptr;
    }
    std::shared_ptr<void> InstantiateFromTemplate(
        std::shared_ptr<engine::Template> tmpl, const std::string& path, std::type_index component,
        const std::function<engine::Component*(engine::SceneObject&)>& find, detail::Binding& b);

    DiContainer* m_parent;
    std::vector<std::unique_ptr<detail::Binding>> m_bindings;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_singles;
    std::unordered_map<std::type_index, engine::RefBase> m_singleAlive;
    std::vector<void*> m_initialized;
    bool m_instancesInjected = false;
};

// A factory the container fills: Create makes a new TValue from one argument and injects it.
template <class TParam, class TValue>
class PlaceholderFactory {
public:
    virtual ~PlaceholderFactory() = default;
    std::shared_ptr<TValue> Create(TParam param) {
        if (!m_container) return std::make_shared<TValue>(std::move(param));
        return m_container->template Instantiate<TValue>(std::move(param));
    }

private:
    friend class DiContainer;
    DiContainer* m_container = nullptr;
};

// ---- BindingBuilder ----

template <class... Contracts>
template <class C>
void BindingBuilder<Contracts...>::SetConcrete() {
    static_assert(((std::is_same_v<Contracts, C> || std::is_base_of_v<Contracts, C>)&&...),
                  "the concrete type must derive from every contract");
    // Contracts added for the same concrete type (BindInterfacesAndSelfTo) stay.
    if (m_binding.concrete != std::type_index(typeid(C))) m_binding.contracts.clear();
    m_binding.concrete = typeid(C);
    (
        [&] {
            if (!m_binding.CasterFor(typeid(Contracts)))
                m_binding.contracts.emplace_back(std::type_index(typeid(Contracts)), &CastTo<C, Contracts>);
        }(),
        ...);
    m_binding.tracksObject = false;
    m_binding.isInstance = false;
}

template <class... Contracts>
template <class C>
BindingBuilder<Contracts...>& BindingBuilder<Contracts...>::To() {
    SetConcrete<C>();
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
        m_binding.create = [](DiContainer& c) -> std::shared_ptr<void> {
            auto p = std::make_shared<C>();
            if (!c.Inject(*p)) return nullptr;
            return p;
        };
    } else {
        std::string name = DottedTypeName(typeid(C));
        m_binding.create = [name](DiContainer&) -> std::shared_ptr<void> {
            engine::Log::Error("DI: {} cannot be created (abstract or without a default constructor)", name);
            return nullptr;
        };
    }
    return *this;
}

template <class... Contracts>
template <class C>
BindingBuilder<Contracts...>& BindingBuilder<Contracts...>::FromInstance(std::shared_ptr<C> instance) {
    SetConcrete<C>();
    m_binding.isInstance = true;
    m_binding.lifetime = Lifetime::Cached;
    m_binding.cached = instance;
    m_binding.create = [instance](DiContainer&) -> std::shared_ptr<void> { return instance; };
    return *this;
}

template <class... Contracts>
template <class C>
BindingBuilder<Contracts...>& BindingBuilder<Contracts...>::FromMethod(
    std::function<std::shared_ptr<C>(DiContainer&)> make) {
    SetConcrete<C>();
    m_binding.create = [make](DiContainer& c) -> std::shared_ptr<void> { return make(c); };
    return *this;
}

template <class... Contracts>
template <class C>
BindingBuilder<Contracts...>& BindingBuilder<Contracts...>::FromComponentInNewTemplate(
    std::string templatePath) {
    SetConcrete<C>();
    m_binding.tracksObject = true;
    detail::Binding* b = &m_binding;
    m_binding.create = [templatePath = std::move(templatePath), b](DiContainer& c) -> std::shared_ptr<void> {
        return c.InstantiateFromTemplate(
            nullptr, templatePath, typeid(C),
            [](engine::SceneObject& o) -> engine::Component* { return o.GetComponentInChildren<C>(true); },
            *b);
    };
    return *this;
}

template <class... Contracts>
template <class C>
BindingBuilder<Contracts...>& BindingBuilder<Contracts...>::FromComponentInNewTemplate(
    std::shared_ptr<engine::Template> tmpl) {
    SetConcrete<C>();
    m_binding.tracksObject = true;
    detail::Binding* b = &m_binding;
    m_binding.create = [tmpl = std::move(tmpl), b](DiContainer& c) -> std::shared_ptr<void> {
        return c.InstantiateFromTemplate(
            tmpl, tmpl ? tmpl->path() : std::string(), typeid(C),
            [](engine::SceneObject& o) -> engine::Component* { return o.GetComponentInChildren<C>(true); },
            *b);
    };
    return *this;
}

template <class C>
BindingBuilder<C> DiContainer::BindInterfacesAndSelfTo() {
    BindingBuilder<C> builder = Bind<C>();
    auto& b = *m_bindings.back();
    if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) builder.template To<C>();
    auto has = [&b](std::type_index t) { return b.CasterFor(t) != nullptr; };
    // Interfaces declared for C and for its registered class bases (which start at C's address).
    std::vector<std::type_index> chain{typeid(C)};
    for (const engine::TypeInfo* t = engine::TypeRegistry::Instance().Of<C>(); t && t->base(); t = t->base())
        chain.push_back(t->base()->cppType);
    for (auto& ty : chain)
        for (const InterfaceEntry& e : Interfaces::Of(ty))
            if (!has(e.iface)) b.contracts.emplace_back(e.iface, e.cast);
    if constexpr (std::is_base_of_v<IInitializable, C>)
        if (!has(typeid(IInitializable)))
            b.contracts.emplace_back(typeid(IInitializable), &CastTo<C, IInitializable>);
    if constexpr (std::is_base_of_v<IDisposable, C>)
        if (!has(typeid(IDisposable))) b.contracts.emplace_back(typeid(IDisposable), &CastTo<C, IDisposable>);
    return builder;
}

template <class TParam, class TValue, class TFactory>
void DiContainer::BindFactory() {
    static_assert(std::is_base_of_v<PlaceholderFactory<TParam, TValue>, TFactory>);
    Bind<TFactory>()
        .template FromMethod<TFactory>([](DiContainer& c) {
            auto f = std::make_shared<TFactory>();
            static_cast<PlaceholderFactory<TParam, TValue>&>(*f).m_container = &c;
            return f;
        })
        .AsCached();
}

}  // namespace platform::di
