/*
 * Ties every object to a counted slot that outlives it while Refs remain.
 */
#include "engine/core/Object.h"

namespace engine {

RefSlot* RefSlot::Null() {
    static RefSlot s{nullptr, 1};
    return &s;
}

Object::Object() : m_slot(new RefSlot{this, 1}) {}

Object::~Object() {
    m_slot->target = nullptr;
    m_slot->Release();
}

}  // namespace engine
