#pragma once
// Base of everything a Ref can point at: scene objects, components and assets.
#include <string>

#include "engine/core/Ref.h"

namespace engine {

struct TypeInfo;

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The registered type of this object (null for types that were never registered).
    virtual const TypeInfo* type() const { return m_type; }
    void SetTypeInfo(const TypeInfo* t) { m_type = t; }

    // True once destroyed (Refs read null from then on).
    bool destroyed() const { return m_slot->target == nullptr; }
    RefSlot* refSlot() const { return m_slot; }

protected:
    // Clears every Ref to this object; memory stays valid until freed by its owner.
    void MarkDestroyed() { m_slot->target = nullptr; }

private:
    RefSlot* m_slot;
    const TypeInfo* m_type = nullptr;
};

template <class T>
Ref<T>::Ref(T* p) : RefBase(p ? static_cast<const Object*>(p)->refSlot() : nullptr) {}

}  // namespace engine
