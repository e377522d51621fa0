#pragma once
// Immediate-mode GUI drawn from OnDrawGui: each call adds its quads to this
// frame's 2D draw list.
//
// GUI rectangles are in pixels from the top-left corner of the screen, y growing
// downwards: Rect{10, 10, 100, 34} is 10 pixels in from the left and the top. Sizes
// are pixels too (no canvas scaling).
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class DrawList2D;

struct LabelStyle {
    float fontSize = 14;  // pixels per em
    bool bold = false;
    Color color{1, 1, 1, 1};
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = false;
    // Cut glyphs at the rectangle's edges; otherwise text runs past them.
    bool clip = false;
};

struct Gui {
    static void Label(const Rect& rect, std::string_view text, const LabelStyle& style = {});
    // Into a given list (what Label does with the engine's list).
    static void Label(DrawList2D& list, const Rect& rect, std::string_view text,
                      const LabelStyle& style = {});
    // A GUI rectangle (from the top-left) as a screen rectangle (pixels from the bottom-left).
    static Rect ToScreenRect(const Rect& guiRect);
};

}  // namespace engine
