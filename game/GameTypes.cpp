#include "game/GameTypes.h"

#include "engine/core/Registration.h"
#include "game/obstacles/ColorObstacle.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::TypeRegistry& r = engine::TypeRegistry::Instance();
    r.Register<ColorObstacle, engine::Component>("ColorObstacle");
}
