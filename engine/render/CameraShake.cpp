#include "engine/render/CameraShake.h"

#include <cmath>

namespace engine {

Vec2 VibrationShake(const Engine& engine, float viewHeight) {
    // A short nudge of about 1 % of the view: felt, never a jolt. The frame builder zooms in by
    // as much as the offset, so the shaken view never reaches past what the still view shows.
    constexpr double kDuration = 0.18;
    double last = engine.lastVibrationTime();
    if (last < 0) return Vec2(0.0f);
    double age = engine.time() - last;
    if (age < 0 || age >= kDuration) return Vec2(0.0f);
    float amp = 0.012f * viewHeight * static_cast<float>(1.0 - age / kDuration);
    float a = static_cast<float>(age);
    return {amp * std::sin(a * 83.0f + 0.5f), amp * std::cos(a * 61.0f)};
}

}  // namespace engine
