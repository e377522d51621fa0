#pragma once
// How a vibration shows on screen: a short shake of the main camera's view. The render device
// asks for it every frame and hands it to the frame builder, which offsets and zooms the view.
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

// The camera shake that shows a vibration: an offset in world units, zero once it has died out.
Vec2 VibrationShake(const Engine& engine, float viewHeight);

}  // namespace engine
