#pragma once
// A frame-rate readout in the top-left corner of the screen: "FPS: " and the number of
// frames counted in the last interval of at least one second of game time. Nothing else
// reads it; it runs only where a scene carries it.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Gui.h"

class FPSCounter : public engine::Component {
public:
    void OnStart() override;
    void OnUpdate() override;
    void OnDrawGui() override;

    static void Describe(engine::TypeBuilder<FPSCounter>& t) {}

private:
    engine::LabelStyle style;
    int32_t accumulator = 0;
    int32_t counter = 0;
    float timer = 0;
};
