#pragma once
// A UI rectangle: a colour, optionally a texture, optionally rounded corners.
#include <memory>

#include "engine/render/Texture2D.h"
#include "engine/ui/UiGraphic.h"

namespace engine {

class Image : public UiGraphic {
public:
    Image() : UiGraphic(true) {}

    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    // Corner radius in reference units (0: square corners).
    float cornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(float r) { m_cornerRadius = r; }
    const std::shared_ptr<Texture2D>& texture() const { return m_texture; }
    void SetTexture(std::shared_ptr<Texture2D> t) { m_texture = std::move(t); }

    void Emit(DrawList2D& list, const Rect& rect, float scale, Color tint) const override;

    static void Describe(TypeBuilder<Image>& t);

private:
    Color m_color{1, 1, 1, 1};
    float m_cornerRadius = 0;
    std::shared_ptr<Texture2D> m_texture;
};

}  // namespace engine
