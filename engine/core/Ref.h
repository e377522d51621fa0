#pragma once
// Weak references that read as null once their target is destroyed.
//
// Every Object owns a small slot that points back at it; a Ref holds the slot.
// Destroying the object clears the slot, so every Ref to it reads null from then
// on, while the memory itself is only freed at the end of the frame. Reading a
// Ref is one pointer load through the slot and one null check.
#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

class Object;

struct RefSlot {
    Object* target = nullptr;
    uint32_t refs = 0;  // references held, including the target's own
    static RefSlot* Null();
    void Retain() { ++refs; }
    void Release() {
        if (--refs == 0 && this != Null()) delete this;
    }
};

class RefBase {
public:
    RefBase() : m_slot(RefSlot::Null()) { m_slot->Retain(); }
    explicit RefBase(RefSlot* s) : m_slot(s ? s : RefSlot::Null()) { m_slot->Retain(); }
    RefBase(const RefBase& o) : m_slot(o.m_slot) { m_slot->Retain(); }
    RefBase(RefBase&& o) noexcept : m_slot(o.m_slot) {
        o.m_slot = RefSlot::Null();
        o.m_slot->Retain();
    }
    RefBase& operator=(const RefBase& o) {
        o.m_slot->Retain();
        m_slot->Release();
        m_slot = o.m_slot;
        return *this;
    }
    RefBase& operator=(RefBase&& o) noexcept {
        if (this != &o) std::swap(m_slot, o.m_slot);
        return *this;
    }
    ~RefBase() { m_slot->Release(); }

    Object* object() const { return m_slot->target; }
    RefSlot* slot() const { return m_slot; }

protected:
    RefSlot* m_slot;
};

// A reference to a scene object, a component or an asset kept across frames.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p);  // defined in Object.h
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : RefBase(o) {}

    T* get() const { return static_cast<T*>(m_slot->target); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return m_slot->target != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
};

}  // namespace engine
