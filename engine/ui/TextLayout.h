#pragma once
// Lays a UTF-8 string out in a rectangle with a glyph atlas: lines split at '\n'
// and, when wrapping, at spaces; each line aligned within the rectangle; pen
// positions snapped to whole pixels so glyphs stay sharp.
#include <string_view>
#include <vector>

#include "engine/render/DrawList2D.h"
#include "engine/ui/Font.h"
#include "engine/ui/Rect.h"

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// "UpperLeft" ... "LowerRight"; false for any other name.
bool TextAlignmentFromName(std::string_view name, TextAlignment& out);
const char* TextAlignmentName(TextAlignment a);

struct TextLayoutOptions {
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = false;         // break lines at spaces to fit the rectangle's width
    float lineSpacing = 1.0f;  // multiple of the font's line height
    // Screen pixels per atlas pixel: an atlas baked at a nearby size is laid out scaled (every
    // metric and glyph box times this, pens still snapped to whole screen pixels).
    float scale = 1.0f;
};

struct GlyphQuad {
    Rect rect;  // pixels from the bottom-left
    Vec2 uvMin{0.0f}, uvMax{0.0f};

    // The screen quad that draws this glyph from `atlas` in `color`.
    Quad2D ToQuad(const FontAtlas& atlas, Color color) const {
        Quad2D q;
        q.min = rect.min();
        q.max = rect.max();
        q.uvMin = uvMin;
        q.uvMax = uvMax;
        q.color = color;
        q.texture = &atlas.texture();
        q.alphaFromRed = true;
        return q;
    }
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    float width = 0;   // of the widest line
    float height = 0;  // of all lines
    int lineCount = 0;

    static TextLayout Build(const FontAtlas& atlas, std::string_view utf8, const Rect& area,
                            const TextLayoutOptions& options = {});
    // Build into `out`, keeping its storage: once it has held a text this long, laying out
    // again allocates nothing.
    static void BuildInto(TextLayout& out, const FontAtlas& atlas, std::string_view utf8, const Rect& area,
                          const TextLayoutOptions& options = {});
    // Width of the widest line of `utf8`, without wrapping (in atlas pixels times `scale`).
    static float MeasureWidth(const FontAtlas& atlas, std::string_view utf8, float scale = 1.0f);
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view s);
// The same into `out` (cleared first, its storage kept).
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out);

}  // namespace engine
