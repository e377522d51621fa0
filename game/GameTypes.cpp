#include "game/GameTypes.h"

#include "engine/core/Registration.h"
#include "game/obstacles/ColorObstacle.h"
#include "game/mesh/SectionPoint.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::TypeRegistry& r = engine::TypeRegistry::Instance();
    r.Register<ColorObstacle, engine::Component>("ColorObstacle");
    r.Register<SectionPoint>("SectionPoint");
}
