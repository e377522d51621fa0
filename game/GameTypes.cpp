#include "game/GameTypes.h"

#include "engine/core/Registration.h"
#include "game/mesh/SectionPoint.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::TypeRegistry& r = engine::TypeRegistry::Instance();
    r.Register<SectionPoint>("SectionPoint");
}
