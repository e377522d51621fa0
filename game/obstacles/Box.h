#pragma once
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

// A marker with no fields and no behaviour, carried by the crates (Prefabs/Obstacles/Crate).
class Box : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Box>& t) {}
};
