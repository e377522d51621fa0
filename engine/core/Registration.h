/*
 * Turns a C++ type into a runtime description: type-erased functions that create, delete and cast
 * it, and a mask of the callbacks it overrides. Templates settle these at compile time, so a scene
 * can later build and copy a component knowing only its TypeInfo. A base has to be registered
 * before the types derived from it, and registering a type again returns the first entry
 * unchanged.
 */
#pragma once
// TypeRegistry::Register: builds the TypeInfo of T from its Describe.
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace detail {
// Scene picks a component's callback lists from this mask; a type that overrides none of them gets
// 0 and joins no list.
template <class T, class Base>
unsigned CallbackMaskOf() {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return 0;
    } else {
        // A member function named through T has type `R (T::*)()` only when T (or a class
        // between T and Component) declares it; otherwise it is Component's own.
        unsigned m = 0;
        if (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) m |= kUpdate;
        if (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>) m |= kLateUpdate;
        if (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>) m |= kPhysicsStep;
        if (!std::is_same_v<decltype(&T::OnDrawGui), void (Component::*)()>) m |= kDrawGui;
        using ContactCallback = void (Component::*)(Collider&);
        if (!std::is_same_v<decltype(&T::OnContactBegin), ContactCallback>) m |= kContactBegin;
        if (!std::is_same_v<decltype(&T::OnContactStay), ContactCallback>) m |= kContactStay;
        if (!std::is_same_v<decltype(&T::OnContactEnd), ContactCallback>) m |= kContactEnd;
        return m;
    }
}
}  // namespace detail

template <class T, class Base>
TypeInfo& TypeRegistry::Register(std::string name) {
    if (TypeInfo* existing = Mutable(typeid(T))) return *existing;
    auto info = std::make_unique<TypeInfo>();
    TypeInfo& t = *info;
    t.name = std::move(name);
    t.cppType = typeid(T);
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>);
        const TypeInfo* b = Find(typeid(Base));
        if (!b) throw std::logic_error("register " + t.name + ": its base is not registered");
        t.bases.push_back(b);
        // The base part of a T may lie at another address than the T itself, so the pointer
        // becomes a T* before it is cast up.
        t.baseCasts.push_back([](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); });
    }
    t.isObject = std::is_base_of_v<Object, T>;
    t.isComponent = std::is_base_of_v<Component, T>;
    t.isAbstract = std::is_abstract_v<T>;
    // Both creators stay unset for an abstract type or one without a default constructor. Scene's
    // cloning checks `create` and skips such components.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        t.create = []() -> void* { return new T(); };
        t.createShared = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
    }
    t.destroy = [](void* p) { delete static_cast<T*>(p); };
    if constexpr (std::is_base_of_v<Object, T>) {
        t.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
        t.toObject = [](void* p) -> Object* { return static_cast<T*>(p); };
    }
    if constexpr (std::is_polymorphic_v<T>) {
        // For a polymorphic T this gives the type of the whole object, which may be derived from
        // T.
        t.dynamicType = [](const void* p) -> std::type_index { return typeid(*static_cast<const T*>(p)); };
    } else {
        t.dynamicType = [](const void*) -> std::type_index { return typeid(T); };
    }
    t.callbacks = detail::CallbackMaskOf<T, Base>();
    // Both lookups know the type before Describe runs. `t` stays valid when `info` is moved, as
    // the TypeInfo keeps its place on the heap.
    m_byName[t.name] = &t;
    m_byType.emplace(typeid(T), std::move(info));
    if constexpr (requires(TypeBuilder<T> & b) { T::Describe(b); }) {
        // Only T's own Describe matches: one inherited from the base takes the base's builder.
        TypeBuilder<T> builder(t);
        T::Describe(builder);
    }
    return t;
}

template <class T>
TypeInfo& TypeRegistry::RegisterInterface(std::string name) {
    // An interface gets no creators, no bases and no Object casts, and counts as abstract even if
    // T could be built.
    if (TypeInfo* existing = Mutable(typeid(T))) return *existing;
    auto info = std::make_unique<TypeInfo>();
    TypeInfo& t = *info;
    t.name = std::move(name);
    t.cppType = typeid(T);
    t.isAbstract = true;
    if constexpr (std::is_polymorphic_v<T>)
        t.dynamicType = [](const void* p) -> std::type_index { return typeid(*static_cast<const T*>(p)); };
    m_byName[t.name] = &t;
    m_byType.emplace(typeid(T), std::move(info));
    return t;
}

// Registers the engine's own components and assets (idempotent).
void RegisterEngineTypes();

}  // namespace engine
