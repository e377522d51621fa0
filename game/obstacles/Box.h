#pragma once
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

// A marker with no fields and no behaviour.
class Box : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Box>& t) {}
};
