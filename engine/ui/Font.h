#pragma once
// Glyph atlases baked from TrueType fonts.
//
// A FontAtlas holds one face at one pixel size: the glyphs of printable ASCII and
// Latin-1 packed into a Texture2D whose red channel (and every other channel)
// holds the glyph coverage, so the device draws it with `alphaFromRed`. The
// FontCache bakes atlases on first use and keeps them per face and size.
//
// Text is drawn at any size from a few atlases: a size is drawn from the atlas of its
// bucket (the smallest size of a ladder of quarter octaves, 16, 20, 24, 28, 32, 40, ...,
// at or above it) with the laid-out glyphs scaled down to it, so a size that animates
// (a pop, a pulse) bakes nothing frame after frame. Sizes on the ladder are drawn 1:1.
//
// Faces are DejaVu Sans and DejaVu Sans Bold, read from <assets>/Fonts/ when the
// game ships its own copy, otherwise from the system font folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace engine {

struct FontFace;

// One glyph of an atlas; offsets are pixels from the pen on the baseline, y up.
struct GlyphInfo {
    Vec2 offsetMin{0.0f}, offsetMax{0.0f};
    Vec2 uvMin{0.0f}, uvMax{0.0f};
    float advance = 0;
    int index = 0;  // glyph index in the face
    int slot = 0;   // position in the atlas (for the kerning table)
    bool empty() const { return offsetMax.x <= offsetMin.x || offsetMax.y <= offsetMin.y; }
};

class FontAtlas {
public:
    FontAtlas(std::shared_ptr<const FontFace> face, bool bold, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    bool bold() const { return m_bold; }
    int pixelSize() const { return m_pixelSize; }
    // Distinct for every atlas ever baked (layouts cached against an atlas check it).
    uint64_t serial() const { return m_serial; }
    const Texture2D& texture() const { return m_texture; }

    // Null when the codepoint is not in the atlas (or the face has no glyph for it).
    const GlyphInfo* Glyph(uint32_t codepoint) const;
    // Pixels to add to the pen between two glyphs (usually zero or negative).
    float Kerning(const GlyphInfo& left, const GlyphInfo& right) const;

    // Vertical metrics in pixels: ascent above the baseline, descent below it (negative).
    float ascent() const { return m_ascent; }
    float descent() const { return m_descent; }
    float lineHeight() const { return m_ascent - m_descent + m_lineGap; }

    // Last use, so the cache never drops an atlas the current frame has drawn with.
    void MarkUsed(const void* engine, uint64_t frame) const {
        m_usedBy = engine;
        m_usedFrame = frame;
        m_usedTick = ++s_tick;
    }
    bool UsedIn(const void* engine, uint64_t frame) const {
        return m_usedBy == engine && m_usedFrame == frame;
    }
    uint64_t usedTick() const { return m_usedTick; }

    static constexpr uint32_t kFallback = '?';

private:
    std::shared_ptr<const FontFace> m_face;
    bool m_bold;
    int m_pixelSize;
    uint64_t m_serial;
    float m_scale = 0, m_ascent = 0, m_descent = 0, m_lineGap = 0;
    std::vector<GlyphInfo> m_glyphs;  // ASCII 32..126, then Latin-1 160..255
    Texture2D m_texture;
    mutable const void* m_usedBy = nullptr;
    mutable uint64_t m_usedFrame = 0;
    mutable uint64_t m_usedTick = 0;
    static inline uint64_t s_tick = 0;
};

class FontCache {
public:
    static FontCache& Instance();

    // The atlas of the regular or bold face at `pixelSize` (clamped to 4..256), baked on
    // first use. Null, with one logged error, when the font file cannot be read.
    const FontAtlas* Get(bool bold, int pixelSize);
    // The atlas to draw text of `pixels` pixels per em with: the one of SizeBucket(pixels).
    const FontAtlas* ForSize(bool bold, float pixels) { return Get(bold, SizeBucket(pixels)); }
    // For immediate-mode labels, whose size may change on every frame: the atlas of
    // LabelBucket(pixels), so a label growing through an octave uses one atlas.
    const FontAtlas* ForLabel(bool bold, float pixels) { return Get(bold, LabelBucket(pixels)); }

    // The smallest ladder size at or above `pixels` (clamped to the pixel size limits).
    static int SizeBucket(float pixels);
    // The smallest power of two at or above `pixels` (clamped likewise): also a ladder size.
    static int LabelBucket(float pixels);

    // The font file used for a face: the assets' Fonts/ folder first, then the system's.
    static std::string FindFontFile(bool bold);

    size_t atlasCount() const { return m_atlases.size(); }
    // Atlases baked since the program started (never goes down).
    uint64_t atlasesBaked() const { return m_baked; }
    // Drops every atlas and face (the next Get bakes again).
    void Clear();

    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 256;
    // Atlases kept before the least recently used ones (not drawn this frame) are dropped.
    static constexpr size_t kMaxAtlases = 24;

private:
    std::shared_ptr<const FontFace> Face(bool bold);
    void Trim(const void* engine, uint64_t frame);

    std::shared_ptr<const FontFace> m_faces[2];
    bool m_faceFailed[2] = {false, false};
    std::vector<std::unique_ptr<FontAtlas>> m_atlases;
    uint64_t m_baked = 0;
};

}  // namespace engine
