#pragma once
// Marks a scene object as a mask object of the dig pool. It has no fields and no behaviour.
#include "engine/core/TypeRegistry.h"

class Mask : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Mask>& t) {}
};
