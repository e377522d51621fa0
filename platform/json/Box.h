#pragma once
// A value of any registered type, held by shared ownership together with its runtime type.
//
// The pointer always addresses the most-derived object. It is read as a base type through the
// registry's pointer conversions (an interface may sit anywhere in the object).
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "engine/core/TypeRegistry.h"

namespace platform::json {

class Box {
public:
    Box() = default;
    Box(std::shared_ptr<void> ptr, const engine::TypeInfo* type)
        : m_ptr(std::move(ptr)), m_type(m_ptr ? type : nullptr) {}

    // Boxes `p` under its registered runtime type (throws std::logic_error when unregistered).
    template <class T>
    static Box Of(std::shared_ptr<T> p) {
        if (!p) return {};
        auto& reg = engine::TypeRegistry::Instance();
        const engine::TypeInfo* t;
        void* most;
        if constexpr (std::is_polymorphic_v<T>) {
            t = reg.Find(typeid(*p));
            most = dynamic_cast<void*>(const_cast<std::remove_const_t<T>*>(p.get()));
        } else {
            t = reg.Find(typeid(T));
            most = const_cast<std::remove_const_t<T>*>(p.get());
        }
        if (!t) throw std::logic_error("Box::Of: the runtime type of the value is not registered");
        return Box(std::shared_ptr<void>(p, most), t);
    }
    template <class T, class... A>
    static Box Make(A&&... args) {
        return Of(std::make_shared<T>(std::forward<A>(args)...));
    }

    explicit operator bool() const { return static_cast<bool>(m_ptr); }
    const engine::TypeInfo* type() const { return m_type; }
    void* get() const { return m_ptr.get(); }
    const std::shared_ptr<void>& shared() const { return m_ptr; }

    // The value as a T when its runtime type is T or derives from it; null otherwise.
    template <class T>
    std::shared_ptr<T> As() const {
        if (!m_ptr) return nullptr;
        const engine::TypeInfo* want = engine::TypeRegistry::Instance().Find(typeid(T));
        void* p = want ? m_type->UpCast(m_ptr.get(), want) : nullptr;
        if (!p) return nullptr;
        return std::shared_ptr<T>(m_ptr, static_cast<T*>(p));
    }

private:
    std::shared_ptr<void> m_ptr;
    const engine::TypeInfo* m_type = nullptr;
};

}  // namespace platform::json
