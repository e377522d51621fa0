#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

// Both libraries are compiled here with internal linkage, so no other file of the
// program can collide with their symbols.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

namespace {

constexpr uint32_t kAsciiFirst = 32, kAsciiCount = 95;   // ' ' .. '~'
constexpr uint32_t kLatinFirst = 160, kLatinCount = 96;  // no-break space .. 'ÿ'
constexpr uint32_t kSlots = kAsciiCount + kLatinCount;

int SlotOf(uint32_t cp) {
    if (cp >= kAsciiFirst && cp < kAsciiFirst + kAsciiCount) return static_cast<int>(cp - kAsciiFirst);
    if (cp >= kLatinFirst && cp < kLatinFirst + kLatinCount)
        return static_cast<int>(kAsciiCount + cp - kLatinFirst);
    return -1;
}

uint64_t g_atlasSerial = 0;

}  // namespace

// A loaded face; its kerning table (in font units) is filled pair by pair on demand.
struct FontFace {
    std::string file;
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    mutable std::vector<int16_t> kern;  // kSlots * kSlots, kUnknownKern until looked up
    static constexpr int16_t kUnknownKern = INT16_MIN;

    int Kern(int leftSlot, int rightSlot, int leftGlyph, int rightGlyph) const {
        int16_t& k = kern[static_cast<size_t>(leftSlot) * kSlots + static_cast<size_t>(rightSlot)];
        if (k == kUnknownKern) {
            int v = stbtt_GetGlyphKernAdvance(&info, leftGlyph, rightGlyph);
            k = static_cast<int16_t>(std::clamp(v, INT16_MIN + 1, static_cast<int>(INT16_MAX)));
        }
        return k;
    }
};

// ---- FontAtlas ----

FontAtlas::FontAtlas(std::shared_ptr<const FontFace> face, bool bold, int pixelSize)
    : m_face(std::move(face)), m_bold(bold), m_pixelSize(pixelSize), m_serial(++g_atlasSerial) {
    const stbtt_fontinfo& info = m_face->info;
    m_scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    m_ascent = ascent * m_scale;
    m_descent = descent * m_scale;
    m_lineGap = gap * m_scale;

    // Only the characters the face has a glyph for are packed (and the fallback, which every
    // face has): a face cut to ASCII (the web build's) bakes no Latin-1 boxes for missing glyphs.
    std::vector<int> codepoints;
    std::vector<int> glyphIndex(kSlots, 0);
    for (uint32_t s = 0; s < kSlots; ++s) {
        const int cp = static_cast<int>(s < kAsciiCount ? kAsciiFirst + s : kLatinFirst + (s - kAsciiCount));
        glyphIndex[s] = stbtt_FindGlyphIndex(&info, cp);
        if (glyphIndex[s] != 0 || static_cast<uint32_t>(cp) == kFallback) codepoints.push_back(cp);
    }
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range ranges[1] = {};
    ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
    ranges[0].array_of_unicode_codepoints = codepoints.data();
    ranges[0].num_chars = static_cast<int>(codepoints.size());
    ranges[0].chardata_for_range = packed.data();

    // The glyphs' boxes first, then the smallest texture (a power of two each way, at most
    // twice as wide as tall) they pack into: a glyph's bitmap does not depend on where it
    // lies, so only the texture's size and the texture coordinates follow from this.
    std::vector<stbrp_rect> rects(codepoints.size());
    stbtt_pack_context pc;
    stbtt_PackBegin(&pc, nullptr, 4096, 4096, 0, 1, nullptr);
    stbtt_PackSetOversampling(&pc, 1, 1);
    const int count = stbtt_PackFontRangesGatherRects(&pc, &info, ranges, 1, rects.data());
    stbtt_PackEnd(&pc);
    double area = 0;
    for (int i = 0; i < count; ++i) area += static_cast<double>(rects[i].w) * rects[i].h;
    int width = 64, height = 32;
    auto grow = [&] {
        if (height < width)
            height *= 2;
        else
            width *= 2;
    };
    while (width < 4096 && static_cast<double>(width) * height < area) grow();
    std::vector<unsigned char> bitmap;
    for (;; grow()) {
        bitmap.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        if (!stbtt_PackBegin(&pc, bitmap.data(), width, height, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&pc, 1, 1);
        stbtt_PackFontRangesGatherRects(&pc, &info, ranges, 1, rects.data());
        stbtt_PackFontRangesPackRects(&pc, rects.data(), count);
        bool all = true;
        for (int i = 0; i < count; ++i) all = all && rects[i].was_packed;
        if (all || (width >= 4096 && height >= 4096)) {
            stbtt_PackFontRangesRenderIntoRects(&pc, &info, ranges, 1, rects.data());
            stbtt_PackEnd(&pc);
            break;
        }
        stbtt_PackEnd(&pc);
    }

    const float invW = 1.0f / static_cast<float>(width), invH = 1.0f / static_cast<float>(height);
    m_glyphs.resize(kSlots);
    for (uint32_t s = 0; s < kSlots; ++s) {
        GlyphInfo& g = m_glyphs[s];
        g.slot = static_cast<int>(s);
        g.index = glyphIndex[s];
    }
    for (size_t i = 0; i < codepoints.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        GlyphInfo& g = m_glyphs[static_cast<size_t>(SlotOf(static_cast<uint32_t>(codepoints[i])))];
        g.offsetMin = Vec2(p.xoff, -p.yoff2);
        g.offsetMax = Vec2(p.xoff2, -p.yoff);
        // The texture is stored bottom row first, the baked bitmap top row first.
        g.uvMin = Vec2(p.x0 * invW, 1.0f - p.y1 * invH);
        g.uvMax = Vec2(p.x1 * invW, 1.0f - p.y0 * invH);
        g.advance = p.xadvance;
        if (p.x1 <= p.x0 || p.y1 <= p.y0) g.offsetMax = g.offsetMin;  // nothing drawn (space)
    }

    // Only the coverage is kept (a quarter of the RGBA pixels), bottom row first as the texture
    // is: the device uploads it as one channel, and RGBA pixels are made from it only when read.
    for (int row = 0; row < height / 2; ++row)
        std::swap_ranges(bitmap.begin() + static_cast<ptrdiff_t>(row) * width,
                         bitmap.begin() + static_cast<ptrdiff_t>(row + 1) * width,
                         bitmap.begin() + static_cast<ptrdiff_t>(height - 1 - row) * width);
    auto coverage = std::make_shared<const std::vector<unsigned char>>(std::move(bitmap));
    m_texture.SetPixelSource(
        width, height,
        [coverage](std::vector<Color32>& px) {
            for (size_t i = 0; i < px.size(); ++i) {
                const uint8_t c = (*coverage)[i];
                px[i] = Color32{c, c, c, c};
            }
        },
        coverage);
    m_texture.SetAssetPath(
        fmt::format("Builtin/Fonts/{}/{}", bold ? "DejaVuSans-Bold" : "DejaVuSans", pixelSize));
    m_texture.Apply();
}

FontAtlas::~FontAtlas() = default;

const GlyphInfo* FontAtlas::Glyph(uint32_t codepoint) const {
    int s = SlotOf(codepoint);
    // A character the face has no glyph for is not in the atlas either (it would show the
    // face's box for missing glyphs).
    if (s < 0 || (m_glyphs[static_cast<size_t>(s)].index == 0 && codepoint != kFallback)) return nullptr;
    return &m_glyphs[static_cast<size_t>(s)];
}

float FontAtlas::Kerning(const GlyphInfo& left, const GlyphInfo& right) const {
    return m_face->Kern(left.slot, right.slot, left.index, right.index) * m_scale;
}

// ---- FontCache ----

FontCache& FontCache::Instance() {
    static FontCache cache;
    return cache;
}

std::string FontCache::FindFontFile(bool bold) {
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    if (Engine* e = Engine::Current(); e && !e->assets().root().empty()) {
        std::string own = e->assets().root() + "/Fonts/" + name;
        if (std::filesystem::is_regular_file(own, ec)) return own;
    }
    return std::string("/usr/share/fonts/truetype/dejavu/") + name;
}

std::shared_ptr<const FontFace> FontCache::Face(bool bold) {
    int i = bold ? 1 : 0;
    if (m_faces[i]) return m_faces[i];
    if (m_faceFailed[i]) return nullptr;
    auto face = std::make_shared<FontFace>();
    face->file = FindFontFile(bold);
    std::ifstream in(face->file, std::ios::binary);
    if (in) face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        m_faceFailed[i] = true;
        Log::Error("UI font '{}' cannot be read; text is not drawn", face->file);
        return nullptr;
    }
    face->kern.assign(static_cast<size_t>(kSlots) * kSlots, FontFace::kUnknownKern);
    m_faces[i] = face;
    return face;
}

int FontCache::SizeBucket(float pixels) {
    const float p = std::clamp(pixels, static_cast<float>(kMinPixelSize), static_cast<float>(kMaxPixelSize));
    if (!(p > 0)) return kMinPixelSize;  // NaN
    // Four steps an octave: b, 1.25 b, 1.5 b, 1.75 b (all whole numbers from 4 up).
    for (int octave = kMinPixelSize; octave < kMaxPixelSize; octave *= 2)
        for (int quarter = 4; quarter < 8; ++quarter)
            if (const int size = octave * quarter / 4; static_cast<float>(size) >= p) return size;
    return kMaxPixelSize;
}

int FontCache::LabelBucket(float pixels) {
    const float p = std::clamp(pixels, static_cast<float>(kMinPixelSize), static_cast<float>(kMaxPixelSize));
    if (!(p > 0)) return kMinPixelSize;
    int size = kMinPixelSize;
    while (static_cast<float>(size) < p) size *= 2;
    return size;
}

const FontAtlas* FontCache::Get(bool bold, int pixelSize) {
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    Engine* engine = Engine::Current();
    uint64_t frame = engine ? engine->frameCount() : 0;
    for (auto& a : m_atlases)
        if (a->bold() == bold && a->pixelSize() == pixelSize) {
            a->MarkUsed(engine, frame);
            return a.get();
        }
    auto face = Face(bold);
    if (!face) return nullptr;
    Trim(engine, frame);
    m_atlases.push_back(std::make_unique<FontAtlas>(std::move(face), bold, pixelSize));
    ++m_baked;
    m_atlases.back()->MarkUsed(engine, frame);
    return m_atlases.back().get();
}

void FontCache::Trim(const void* engine, uint64_t frame) {
    while (m_atlases.size() >= kMaxAtlases) {
        auto victim = m_atlases.end();
        for (auto it = m_atlases.begin(); it != m_atlases.end(); ++it) {
            if ((*it)->UsedIn(engine, frame)) continue;  // its texture is in this frame's draw list
            if (victim == m_atlases.end() || (*it)->usedTick() < (*victim)->usedTick()) victim = it;
        }
        if (victim == m_atlases.end()) return;
        m_atlases.erase(victim);
    }
}

void FontCache::Clear() {
    m_atlases.clear();
    m_faces[0].reset();
    m_faces[1].reset();
    m_faceFailed[0] = m_faceFailed[1] = false;
}

}  // namespace engine
