#pragma once
// A sprite mask: while enabled, its shape is written into the stencil buffer before the
// sprites are drawn; sprites that interact with masks are cut by it. Nothing of the
// mask itself is visible.
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

class SpriteMask : public Renderer {
public:
    // Null: the built-in square, rounded by roundness() (1, the default, is a circle).
    const std::shared_ptr<Texture2D>& sprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<Texture2D> t) { m_sprite = std::move(t); }
    Vec2 size() const { return m_size; }
    void SetSize(Vec2 s) { m_size = s; }
    float roundness() const { return m_roundness; }
    void SetRoundness(float r) { m_roundness = r; }
    // Texels with alpha at or below this do not mask.
    float alphaCutoff() const { return m_alphaCutoff; }
    void SetAlphaCutoff(float a) { m_alphaCutoff = a; }

    // Width (world units) of the band around the mask that it marks as its rim; 0: none.
    float rimWidth() const { return m_rimWidth; }
    void SetRimWidth(float w) { m_rimWidth = w; }
    Bounds bounds() const override;

    void OnWake() override { EnrolWorld(RenderKind::Mask); }
    void OnEnable() override { JoinWorld(RenderKind::Mask); }
    void OnDisable() override { LeaveWorld(RenderKind::Mask); }

    static void Describe(TypeBuilder<SpriteMask>& t);

private:
    std::shared_ptr<Texture2D> m_sprite;
    Vec2 m_size{1.0f, 1.0f};
    float m_roundness = 1.0f;
    float m_alphaCutoff = 0.2f;
    float m_rimWidth = 0.0f;
};

}  // namespace engine
