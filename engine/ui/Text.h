#pragma once
// A UI text: a UTF-8 string drawn with DejaVu Sans (regular or bold) inside the
// object's rectangle, aligned as asked, optionally wrapped at spaces.
//
// The font size is in reference units, so text scales with the canvas; it is drawn at the
// resulting whole pixel size from the atlas of that size's bucket (FontCache::SizeBucket).
#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiGraphic.h"

namespace engine {

class Text : public UiGraphic {
public:
    Text() : UiGraphic(false) {}

    const std::string& text() const { return m_text; }
    void SetText(std::string t) { m_text = std::move(t); }
    float fontSize() const { return m_fontSize; }
    void SetFontSize(float s) { m_fontSize = s; }
    bool bold() const { return m_bold; }
    void SetBold(bool b) { m_bold = b; }
    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    TextAlignment alignment() const { return m_alignment; }
    void SetAlignment(TextAlignment a) { m_alignment = a; }
    bool wrap() const { return m_wrap; }
    void SetWrap(bool w) { m_wrap = w; }
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float s) { m_lineSpacing = s; }

    // The pixel size this text is drawn at with `scale` pixels per reference unit (0: none).
    float PixelSize(float scale) const;
    // The atlas for this text at `scale` pixels per reference unit (null without a font).
    const FontAtlas* Atlas(float scale) const;
    // The glyphs laid out in `rect`; kept until the text, its style or the rectangle change.
    const TextLayout& Layout(const Rect& rect, float scale) const;

    void Emit(DrawList2D& list, const Rect& rect, float scale, Color tint) const override;

    static void Describe(TypeBuilder<Text>& t);

private:
    std::string m_text;
    float m_fontSize = 48;
    bool m_bold = false;
    Color m_color{0, 0, 0, 1};
    TextAlignment m_alignment = TextAlignment::MiddleCenter;
    bool m_wrap = false;
    float m_lineSpacing = 1.0f;

    struct Cache {
        uint64_t atlas = 0;
        float pixels = 0;
        Rect rect;
        std::string text;
        TextAlignment alignment{};
        bool wrap = false;
        float lineSpacing = 0;
        TextLayout layout;
    };
    mutable Cache m_cache;
};

// Alignments are written by name in asset files ("MiddleCenter"); a number is accepted too.
template <>
struct FieldCodec<TextAlignment> {
    struct O : SimpleOps<TextAlignment, FieldKind::Enum> {
        void Read(void* f, const Json& j, ReadContext&) const override;
        Json Write(const void* f, const WriteContext&) const override;
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

}  // namespace engine
