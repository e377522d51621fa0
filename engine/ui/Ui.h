#pragma once
// Screen-space queries on UI rectangles.
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;
class RectTransform;

struct Ui {
    // Whether `screenPoint` (pixels from the bottom-left) lies inside the rectangle, edges
    // included. Canvases are screen-space, so `camera` (the camera a world-space canvas
    // would be seen through) is not needed and may be null. A null rectangle contains nothing.
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint,
                                             const Camera* camera = nullptr);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vec3 screenPoint,
                                             const Camera* camera = nullptr) {
        return RectangleContainsScreenPoint(rect, Vec2(screenPoint.x, screenPoint.y), camera);
    }
    // For a rectangle kept in a field.
    static bool RectangleContainsScreenPoint(const Ref<RectTransform>& rect, Vec3 screenPoint,
                                             const Camera* camera = nullptr) {
        return RectangleContainsScreenPoint(rect.get(), Vec2(screenPoint.x, screenPoint.y), camera);
    }
};

}  // namespace engine
