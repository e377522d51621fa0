/*
 * Draws an image as one quad stretched over its rectangle, with its own colour multiplied by the
 * caller's tint, and registers the fields that are read and written by name.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/Registration.h"
#include "engine/render/DrawList2D.h"

namespace engine {

void UiGraphic::Describe(TypeBuilder<UiGraphic>& t) {
    t.Field("m_raycastTarget", &UiGraphic::m_raycastTarget);
}

void Image::Emit(DrawList2D& list, const Rect& rect, float scale, Color tint) const {
    if (rect.width <= 0 || rect.height <= 0) return;
    Quad2D q;
    q.min = rect.min();
    q.max = rect.max();
    q.color = MultiplyColors(m_color, tint);
    // The quad carries a raw pointer, null for a plain coloured rectangle; ownership stays with
    // m_texture.
    q.texture = m_texture.get();
    // A radius larger than half the short side would make the corners overlap.
    q.cornerRadius = std::clamp(m_cornerRadius * scale, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    list.Add(q);
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("m_color", &Image::m_color);
    t.Field("m_cornerRadius", &Image::m_cornerRadius);
    t.Field("m_texture", &Image::m_texture);
}

}  // namespace engine
