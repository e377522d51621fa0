#include "game/GameTypes.h"

#include "engine/core/Registration.h"
<<<<<<< HEAD
#include "game/obstacles/ColorObstacle.h"
=======
#include "game/mesh/SectionPoint.h"
>>>>>>> drill

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::TypeRegistry& r = engine::TypeRegistry::Instance();
<<<<<<< HEAD
    r.Register<ColorObstacle, engine::Component>("ColorObstacle");
=======
    r.Register<SectionPoint>("SectionPoint");
>>>>>>> drill
}
