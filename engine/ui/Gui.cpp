#include "engine/ui/Gui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Font.h"

namespace engine {

Rect Gui::ToScreenRect(const Rect& guiRect) {
    Engine* e = Engine::Current();
    float screenHeight = e ? static_cast<float>(e->screenHeight()) : 0.0f;
    return {guiRect.x, screenHeight - guiRect.y - guiRect.height, guiRect.width, guiRect.height};
}

void Gui::Label(const Rect& rect, std::string_view text, const LabelStyle& style) {
    if (Engine* e = Engine::Current()) Label(e->drawList2D(), rect, text, style);
}

void Gui::Label(DrawList2D& list, const Rect& rect, std::string_view text, const LabelStyle& style) {
    if (text.empty() || !(style.fontSize > 0)) return;
    // A label may change its size on every frame (a pop): it is drawn from the atlas of its
    // size's octave, scaled, so growing or shrinking bakes nothing.
    const FontAtlas* atlas = FontCache::Instance().ForLabel(style.bold, style.fontSize);
    if (!atlas) return;
    Rect area = ToScreenRect(rect);
    thread_local TextLayout layout;  // its storage is kept from label to label
    TextLayout::BuildInto(
        layout, *atlas, text, area,
        {style.alignment, style.wrap, 1.0f, style.fontSize / static_cast<float>(atlas->pixelSize())});
    for (const GlyphQuad& g : layout.glyphs) {
        Quad2D q = g.ToQuad(*atlas, style.color);
        if (style.clip) {
            // Cut the quad to the rectangle, moving its texture coordinates along.
            Vec2 mn = glm::max(q.min, area.min()), mx = glm::min(q.max, area.max());
            if (mx.x <= mn.x || mx.y <= mn.y) continue;
            Vec2 span = q.max - q.min, uvSpan = q.uvMax - q.uvMin;
            Vec2 uvMin = q.uvMin + (mn - q.min) / span * uvSpan;
            Vec2 uvMax = q.uvMin + (mx - q.min) / span * uvSpan;
            q.min = mn;
            q.max = mx;
            q.uvMin = uvMin;
            q.uvMax = uvMax;
        }
        list.Add(q);
    }
}

}  // namespace engine
