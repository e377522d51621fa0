#pragma once
// Where a racing vehicle is, as the level flow's screens need it: the rectangle it covers on
// the screen (body, tracks and drills) and the edge that decides its arrival at the finish.
#include <optional>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Rect.h"

namespace vehicle_view {

// The screen rectangle (pixels from the bottom-left) around the vehicle's shown sprites and
// meshes, or nothing when it shows none.
std::optional<engine::Rect> ScreenRect(const engine::SceneObject& vehicle, const engine::Camera& camera);

// The world height of the lowest top edge of the vehicle's trigger boxes: the first of them
// to leave the finish line's trigger is its arrival. The vehicle's own height without boxes.
float ArrivalEdge(const engine::SceneObject& vehicle);

// Whether the player's vehicle or the bot shows over any part of `screen` (pixels from the
// bottom-left) through the main camera.
bool AnyVehicleOver(const engine::Rect& screen);

// Whether two rectangles share more than an edge.
bool Overlap(const engine::Rect& a, const engine::Rect& b);

}  // namespace vehicle_view
