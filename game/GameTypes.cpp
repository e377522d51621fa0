#include "game/GameTypes.h"

#include "engine/core/Registration.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
}
