/*
 * Tests a screen point against the transform's current screenRect(), checking for null first.
 */
#include "engine/ui/Ui.h"

#include "engine/ui/RectTransform.h"

namespace engine {

bool Ui::RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint, const Camera*) {
    return rect && rect->screenRect().Contains(screenPoint);
}

}  // namespace engine
