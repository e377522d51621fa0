/*
 * Turns UTF-8 text into positioned glyph quads. DecodeUtf8 yields codepoints, BreakLines splits
 * them into index ranges with widths, and BuildInto aligns those ranges in the area and walks a
 * pen along them. Measuring takes the same first two steps, so it agrees with an unwrapped layout.
 * Both work in per-thread scratch buffers that the next call on that thread overwrites. Metrics
 * come from the atlas in its own pixels and are multiplied by the scale wherever they are used.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The index is the enum value, row * 3 + column; BuildInto takes the alignment apart by the same
// rule, so the order must match the enum.
constexpr const char* kAlignmentNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                           "LowerLeft",  "LowerCenter",  "LowerRight"};

// A tab is drawn as a single space. The result is null when the atlas lacks the fallback too, and
// callers then skip the codepoint.
const GlyphInfo* GlyphOrFallback(const FontAtlas& atlas, uint32_t cp) {
    if (cp == '\t') cp = ' ';
    if (const GlyphInfo* g = atlas.Glyph(cp)) return g;
    return atlas.Glyph(FontAtlas::kFallback);
}

struct Line {
    size_t begin, end;  // codepoint indices, end exclusive
    float width;
};

// Advance of codepoints [begin, end) including kerning between them, times `k`.
float RunWidth(const FontAtlas& atlas, const std::vector<uint32_t>& cps, size_t begin, size_t end, float k) {
    float w = 0;
    const GlyphInfo* prev = nullptr;
    for (size_t i = begin; i < end; ++i) {
        const GlyphInfo* g = GlyphOrFallback(atlas, cps[i]);
        if (!g) continue;
        if (prev) w += atlas.Kerning(*prev, *g) * k;
        w += g->advance * k;
        prev = g;
    }
    return w;
}

// The lines of `cps` into `lines` (cleared first); widths are atlas pixels times `k`.
void BreakLines(const FontAtlas& atlas, const std::vector<uint32_t>& cps, float maxWidth, bool wrap, float k,
                std::vector<Line>& lines) {
    lines.clear();
    size_t start = 0;
    // Runs one step past the end so that the end of the text closes the last paragraph as a
    // newline would: "a\n" gives two lines, the second one empty.
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i < cps.size() && cps[i] != '\n') continue;
        // One paragraph [start, i).
        if (!wrap) {
            lines.push_back({start, i, RunWidth(atlas, cps, start, i, k)});
        } else {
            size_t lineStart = start;
            while (true) {
                // Greedy: take words while they fit; a word longer than the width is cut.
                size_t lastSpace = SIZE_MAX;
                size_t j = lineStart;
                float w = 0;
                const GlyphInfo* prev = nullptr;
                for (; j < i; ++j) {
                    const GlyphInfo* g = GlyphOrFallback(atlas, cps[j]);
                    float add = g ? g->advance * k + (prev ? atlas.Kerning(*prev, *g) * k : 0.0f) : 0.0f;
                    // A space is allowed past the edge and marks a place to break. The test j >
                    // lineStart lets at least one codepoint onto a line, so a width smaller than a
                    // glyph cannot loop forever.
                    if (cps[j] == ' ') lastSpace = j;
                    if (cps[j] != ' ' && w + add > maxWidth && j > lineStart) break;
                    w += add;
                    if (g) prev = g;
                }
                if (j >= i) {
                    lines.push_back({lineStart, i, RunWidth(atlas, cps, lineStart, i, k)});
                    break;
                }
                // With glyphs 10 wide and a width of 45, "aa bbb" stops at index 4, goes back to
                // the space at 2, emits "aa" and resumes at 3 with "bbb". Without a usable space
                // the cut falls at j, inside the word.
                size_t cut = (lastSpace != SIZE_MAX && lastSpace > lineStart) ? lastSpace : j;
                size_t end = cut;
                while (end > lineStart && cps[end - 1] == ' ') --end;
                lines.push_back({lineStart, end, RunWidth(atlas, cps, lineStart, end, k)});
                lineStart = cut;
                while (lineStart < i && cps[lineStart] == ' ') ++lineStart;
                // Only spaces were left in the paragraph, so no empty line is added for them.
                if (lineStart >= i) break;
            }
        }
        start = i + 1;
    }
}

// What a layout needs while it is built, kept from one layout to the next.
struct Scratch {
    std::vector<uint32_t> codepoints;
    std::vector<Line> lines;
};
Scratch& ScratchSpace() {
    thread_local Scratch s;
    return s;
}

}  // namespace

bool TextAlignmentFromName(std::string_view name, TextAlignment& out) {
    for (int i = 0; i < 9; ++i)
        if (name == kAlignmentNames[i]) {
            out = static_cast<TextAlignment>(i);
            return true;
        }
    return false;
}

const char* TextAlignmentName(TextAlignment a) {
    int i = static_cast<int>(a);
    return i >= 0 && i < 9 ? kAlignmentNames[i] : "UpperLeft";
}

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    DecodeUtf8(s, out);
    return out;
}

void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    // A byte yields at most one codepoint, so the byte count is enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The lead byte's high bits tell how many continuation bytes follow; 0 marks a byte that
        // cannot start a multi-byte sequence.
        size_t extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 0;
        bool ok = extra > 0 && i + extra < s.size();
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. C3 A9
        // gives 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t cp = c & (0x3Fu >> extra);
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            // Only the offending byte is consumed, so decoding picks up again at the next one.
            // U+FFFD is outside the atlas range and is drawn as the fallback glyph.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
}

float TextLayout::MeasureWidth(const FontAtlas& atlas, std::string_view utf8, float scale) {
    Scratch& sc = ScratchSpace();
    DecodeUtf8(utf8, sc.codepoints);
    // The width of 0 is ignored because wrapping is off; lines end only at newlines.
    BreakLines(atlas, sc.codepoints, 0, false, scale, sc.lines);
    float w = 0;
    for (const Line& l : sc.lines) w = std::max(w, l.width);
    return w;
}

TextLayout TextLayout::Build(const FontAtlas& atlas, std::string_view utf8, const Rect& area,
                             const TextLayoutOptions& options) {
    TextLayout out;
    BuildInto(out, atlas, utf8, area, options);
    return out;
}

void TextLayout::BuildInto(TextLayout& out, const FontAtlas& atlas, std::string_view utf8, const Rect& area,
                           const TextLayoutOptions& options) {
    // Clearing keeps the capacity, so a layout that is reused seldom allocates.
    out.glyphs.clear();
    out.width = out.height = 0;
    out.lineCount = 0;
    if (utf8.empty()) return;
    Scratch& sc = ScratchSpace();
    const std::vector<uint32_t>& cps = sc.codepoints;
    const std::vector<Line>& lines = sc.lines;
    DecodeUtf8(utf8, sc.codepoints);
    const float k = options.scale;
    BreakLines(atlas, cps, area.width, options.wrap, k, sc.lines);
    const float ascent = atlas.ascent() * k, descent = atlas.descent() * k;
    float lineHeight = atlas.lineHeight() * k * options.lineSpacing;
    out.lineCount = static_cast<int>(lines.size());
    // Non-empty text has at least one line, so the subtraction cannot wrap around. The line gap
    // counts only between lines: ascent 15, descent -4, line height 20 and 3 lines give 40 + 19 =
    // 59.
    out.height = lineHeight * static_cast<float>(lines.size() - 1) + (ascent - descent);

    int a = static_cast<int>(options.alignment);
    int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float top = row == 0   ? area.yMax()
                : row == 1 ? area.y + (area.height + out.height) * 0.5f
                           : area.y + out.height;
    // Y grows upwards, so the first baseline lies below the top by the ascent. It is rounded to
    // put the line on a whole pixel.
    float baseline = std::round(top - ascent);
    out.glyphs.reserve(cps.size());
    for (const Line& line : lines) {
        out.width = std::max(out.width, line.width);
        float x = column == 0   ? area.x
                  : column == 1 ? area.x + (area.width - line.width) * 0.5f
                                : area.xMax() - line.width;
        float pen = std::round(x);
        const GlyphInfo* prev = nullptr;
        for (size_t i = line.begin; i < line.end; ++i) {
            const GlyphInfo* g = GlyphOrFallback(atlas, cps[i]);
            if (!g) continue;
            if (prev) pen += atlas.Kerning(*prev, *g) * k;
            if (!g->empty()) {
                // Only the drawn position is rounded, while the pen keeps its fraction, so errors
                // do not add up: advances of 7.4 draw at 0, 7, 15 and 22.
                float x0 = std::round(pen) + g->offsetMin.x * k;
                out.glyphs.push_back({Rect::FromMinMax(Vec2(x0, baseline + g->offsetMin.y * k),
                                                       Vec2(x0 + (g->offsetMax.x - g->offsetMin.x) * k,
                                                            baseline + g->offsetMax.y * k)),
                                      g->uvMin, g->uvMax});
            }
            // Blank glyphs such as the space add no quad but still move the pen and take part in
            // kerning.
            pen += g->advance * k;
            prev = g;
        }
        // The step is rounded as well, which keeps the later baselines on whole pixels.
        baseline -= std::round(lineHeight);
    }
}

}  // namespace engine
