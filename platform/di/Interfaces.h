#pragma once
// What the container needs to know about a type beyond the registry: the interfaces it
// implements (with the pointer conversion to each) and how a field of a holder type
// (std::shared_ptr<I>, I*, engine::Ref<I>, or a plain trivially copyable value I such as an enum) receives an
// instance of I.
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace platform::di {

using Caster = void* (*)(void*);

template <class From, class To>
void* CastTo(void* p) {
    return static_cast<To*>(static_cast<From*>(p));
}

struct HolderAdapter {
    std::type_index contract = typeid(void);
    // `instance` points at the contract's subobject (ownership shared with the object).
    void (*assign)(void* field, const std::shared_ptr<void>& instance) = nullptr;
};

class Holders {
public:
    template <class I>
    static void Register() {
        Add(typeid(std::shared_ptr<I>), {typeid(I), [](void* f, const std::shared_ptr<void>& p) {
                                             *static_cast<std::shared_ptr<I>*>(f) =
                                                 std::static_pointer_cast<I>(p);
                                         }});
        Add(typeid(I*), {typeid(I), [](void* f, const std::shared_ptr<void>& p) {
                             *static_cast<I**>(f) = static_cast<I*>(p.get());
                         }});
        if constexpr (std::is_base_of_v<engine::Object, I>) {
            Add(typeid(engine::Ref<I>), {typeid(I), [](void* f, const std::shared_ptr<void>& p) {
                                             *static_cast<engine::Ref<I>*>(f) =
                                                 engine::Ref<I>(static_cast<I*>(p.get()));
                                         }});
        } else if constexpr (std::is_trivially_copyable_v<I> && !std::is_abstract_v<I>) {
            Add(typeid(I), {typeid(I), [](void* f, const std::shared_ptr<void>& p) {
                                *static_cast<I*>(f) = *static_cast<const I*>(p.get());
                            }});
        }
    }
    static const HolderAdapter* Find(std::type_index holder);

private:
    static void Add(std::type_index holder, HolderAdapter a);
};

struct InterfaceEntry {
    std::type_index iface;
    Caster cast;  // from the declaring type to the interface
};

class Interfaces {
public:
    // Records that T implements each I: lists I among T's bases in the registry (when both are
    // registered) and keeps the pointer conversion for binding T under I.
    template <class T, class... I>
    static void Declare() {
        (DeclareOne<T, I>(), ...);
    }
    // The interfaces declared for `t` itself (not its bases).
    static const std::vector<InterfaceEntry>& Of(std::type_index t);

private:
    template <class T, class I>
    static void DeclareOne() {
        static_assert(std::is_base_of_v<I, T>);
        auto& reg = engine::TypeRegistry::Instance();
        if (reg.Of<T>() && reg.Of<I>()) reg.AddInterface<T, I>();
        Holders::Register<I>();
        Add(typeid(T), {typeid(I), &CastTo<T, I>});
    }
    static void Add(std::type_index t, InterfaceEntry e);
};

}  // namespace platform::di
