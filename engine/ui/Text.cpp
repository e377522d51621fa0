/*
 * Draws a string by choosing a pixel size, taking the atlas for that size, laying the glyphs out
 * and adding one quad per visible glyph. Emit and Layout both go through Atlas, so the quads'
 * texture coordinates belong to the atlas they are drawn with. The last layout is kept in a
 * mutable cache keyed by all its inputs, and colour is applied afterwards, so a tint change costs
 * no new layout.
 */
#include "engine/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Registration.h"
#include "engine/render/DrawList2D.h"

namespace engine {

void FieldCodec<TextAlignment>::O::Read(void* f, const Json& j, ReadContext&) const {
    auto* a = static_cast<TextAlignment*>(f);
    // A number must be 0 to 8, in the order of the names: 4 is MiddleCenter. An unknown name
    // throws and leaves the field as it was.
    if (j.is_string()) {
        if (!TextAlignmentFromName(j.get<std::string>(), *a))
            throw FieldError(fmt::format("unknown text alignment \"{}\" (UpperLeft ... LowerRight)",
                                         j.get<std::string>()));
    } else if (j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() < 9) {
        *a = static_cast<TextAlignment>(j.get<int>());
    } else {
        ThrowWrongType("a text alignment name", j);
    }
}

Json FieldCodec<TextAlignment>::O::Write(const void* f, const WriteContext&) const {
    return TextAlignmentName(*static_cast<const TextAlignment*>(f));
}

float Text::PixelSize(float scale) const {
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (!(m_fontSize > 0) || !(scale > 0)) return 0.0f;
    // A very small text still gets one pixel: 0.2 rounds to 0 and is raised to 1.
    return static_cast<float>(std::max(std::lround(m_fontSize * scale), 1L));
}

const FontAtlas* Text::Atlas(float scale) const {
    float px = PixelSize(scale);
    return px > 0 ? FontCache::Instance().ForSize(m_bold, px) : nullptr;
}

const TextLayout& Text::Layout(const Rect& rect, float scale) const {
    const FontAtlas* atlas = Atlas(scale);
    // The key is the serial, not the address, since a new atlas could reuse the memory of a
    // dropped one. 0 stands for no atlas.
    uint64_t serial = atlas ? atlas->serial() : 0;
    const float px = PixelSize(scale);
    Cache& c = m_cache;
    if (c.atlas == serial && c.pixels == px && c.rect == rect && c.text == m_text &&
        c.alignment == m_alignment && c.wrap == m_wrap && c.lineSpacing == m_lineSpacing)
        return c.layout;
    c.atlas = serial;
    c.pixels = px;
    c.rect = rect;
    c.text = m_text;
    c.alignment = m_alignment;
    c.wrap = m_wrap;
    c.lineSpacing = m_lineSpacing;
    if (atlas)
        TextLayout::BuildInto(
            c.layout, *atlas, m_text, rect,
            {m_alignment, m_wrap, m_lineSpacing, px / static_cast<float>(atlas->pixelSize())});
    else
        c.layout = TextLayout{};
    // The reference points into the cache, so the next call with other inputs overwrites what it
    // shows.
    return c.layout;
}

void Text::Emit(DrawList2D& list, const Rect& rect, float scale, Color tint) const {
    if (m_text.empty()) return;
    const FontAtlas* atlas = Atlas(scale);
    if (!atlas) return;
    const TextLayout& layout = Layout(rect, scale);
    Color color = MultiplyColors(m_color, tint);
    for (const GlyphQuad& g : layout.glyphs) list.Add(g.ToQuad(*atlas, color));
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Field("m_text", &Text::m_text);
    t.Field("m_fontSize", &Text::m_fontSize);
    t.Field("m_bold", &Text::m_bold);
    t.Field("m_color", &Text::m_color);
    t.Field("m_alignment", &Text::m_alignment);
    t.Field("m_wrap", &Text::m_wrap);
    t.Field("m_lineSpacing", &Text::m_lineSpacing);
}

}  // namespace engine
