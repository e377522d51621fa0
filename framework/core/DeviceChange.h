#pragma once
// Watches the screen size and the device's orientation and announces changes through two
// class-wide events. Polls every CheckDelay seconds of game time from a waiting routine; all
// watchers share the last known values, so each change is announced once.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

class DeviceChange : public engine::Component {
public:
    using ResolutionChangeHandler = std::function<void(engine::Vec2 resolution)>;
    using OrientationChangeHandler = std::function<void(engine::DeviceOrientation orientation)>;

    // Raised with the new screen size (pixels) when the width or height changed.
    static engine::Event<ResolutionChangeHandler> OnResolutionChange;
    // Raised with the new orientation when the device is held in another upright or landscape
    // orientation (lying flat never counts).
    static engine::Event<OrientationChangeHandler> OnOrientationChange;

    // The pause between two checks; read once by each watcher when it starts.
    static float CheckDelay() { return s_checkDelay; }
    static void SetCheckDelay(float seconds) { s_checkDelay = seconds; }

    // Back to the state the class starts with (delay 0.5, watchers alive, nothing known, no
    // listeners), for a restarted application and for tests.
    static void ResetClassState();

    void OnStart() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<DeviceChange>& t) {}

private:
    engine::Routine CheckForChange();

    static float s_checkDelay;
    static engine::Vec2 resolution;
    static engine::DeviceOrientation orientation;
    static bool isAlive;
};
