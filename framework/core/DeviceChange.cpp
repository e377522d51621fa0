/*
 * Polls the screen from a routine begun in OnStart and raises an event when size or orientation
 * differs from the last known values. Those values are static, so a change recorded by one watcher
 * is no longer news to the next.
 */
#include "framework/core/DeviceChange.h"

#include <cmath>

engine::Event<DeviceChange::ResolutionChangeHandler> DeviceChange::OnResolutionChange;
engine::Event<DeviceChange::OrientationChangeHandler> DeviceChange::OnOrientationChange;
float DeviceChange::s_checkDelay = 0.5f;
engine::Vec2 DeviceChange::resolution{0.0f};
engine::DeviceOrientation DeviceChange::orientation = engine::DeviceOrientation::Unknown;
bool DeviceChange::isAlive = true;

void DeviceChange::ResetClassState() {
    s_checkDelay = 0.5f;
    resolution = engine::Vec2(0.0f);
    orientation = engine::DeviceOrientation::Unknown;
    isAlive = true;
    OnResolutionChange.Clear();
    OnOrientationChange.Clear();
}

void DeviceChange::OnStart() {
    StartRoutine(CheckForChange());
}

void DeviceChange::OnDestroy() {
    isAlive = false;
}

engine::Routine DeviceChange::CheckForChange() {
    using engine::DeviceOrientation;
    using engine::Screen;
    // Takes the current state as the baseline, so starting a watcher does not announce the size it
    // finds.
    resolution = engine::Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    orientation = Screen::orientation();
    const engine::WaitSeconds pause{s_checkDelay};
    for (;;) {
        // Tested after each pause and before the screen is read, so a routine that resumes once
        // the flag is false ends without raising anything.
        if (!isAlive) co_return;
        if (static_cast<int>(std::ceil(resolution.x)) != Screen::width() ||
            static_cast<int>(std::ceil(resolution.y)) != Screen::height()) {
            // Stored before the event is raised, so the shared value is already current while
            // listeners run.
            resolution =
                engine::Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
            OnResolutionChange.Raise(resolution);
        }
        DeviceOrientation current = Screen::orientation();
        // Unknown and flat readings are not stored. Portrait, FaceUp, Portrait therefore raises
        // nothing, while Portrait, FaceUp, LandscapeLeft raises once.
        if (current != DeviceOrientation::Unknown && current != DeviceOrientation::FaceUp &&
            current != DeviceOrientation::FaceDown && current != orientation) {
            orientation = current;
            OnOrientationChange.Raise(orientation);
        }
        co_await pause;
    }
}
