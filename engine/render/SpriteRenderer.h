#pragma once
// A flat sprite in the scene: a texture (or the built-in white rounded square) of a size in
// world units, tinted by a colour, drawn in sorting order. With the mask interaction
// VisibleOutsideMask it is hidden wherever an enabled SpriteMask is (dug tunnels show
// through the ground that way); VisibleInsideMask shows it only there.
//
// The texture can repeat across the sprite: `tiling` is how many times it fits across each
// axis and `tileOffset` where it starts (in whole textures; a texture with the Repeat wrap mode
// tiles seamlessly). `bottomTint` multiplies the colour at the bottom edge, blending to the plain
// colour at the top: one texture shaded darker with depth.
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

// VisibleOnMaskRim: only in the band a mask marks around itself (its rim width).
enum class SpriteMaskInteraction {
    None = 0,
    VisibleInsideMask = 1,
    VisibleOutsideMask = 2,
    VisibleOnMaskRim = 3
};

class SpriteRenderer : public Renderer {
public:
    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    // Null: the built-in white square, rounded by roundness().
    const std::shared_ptr<Texture2D>& sprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<Texture2D> t) { m_sprite = std::move(t); }
    Vec2 size() const { return m_size; }
    void SetSize(Vec2 s) { m_size = s; }
    // Corner rounding: 0 square corners, 1 a full circle / capsule.
    float roundness() const { return m_roundness; }
    void SetRoundness(float r) { m_roundness = r; }
    SpriteMaskInteraction maskInteraction() const { return m_maskInteraction; }
    void SetMaskInteraction(SpriteMaskInteraction m) { m_maskInteraction = m; }
    Vec2 tiling() const { return m_tiling; }
    void SetTiling(Vec2 t) { m_tiling = t; }
    Vec2 tileOffset() const { return m_tileOffset; }
    void SetTileOffset(Vec2 o) { m_tileOffset = o; }
    Color bottomTint() const { return m_bottomTint; }
    void SetBottomTint(Color c) { m_bottomTint = c; }

    Bounds bounds() const override;

    void OnWake() override { EnrolWorld(RenderKind::Sprite); }
    void OnEnable() override { JoinWorld(RenderKind::Sprite); }
    void OnDisable() override { LeaveWorld(RenderKind::Sprite); }

    static void Describe(TypeBuilder<SpriteRenderer>& t);

private:
    Color m_color{1, 1, 1, 1};
    std::shared_ptr<Texture2D> m_sprite;
    Vec2 m_size{1.0f, 1.0f};
    float m_roundness = 0.0f;
    SpriteMaskInteraction m_maskInteraction = SpriteMaskInteraction::None;
    Vec2 m_tiling{1.0f, 1.0f};
    Vec2 m_tileOffset{0.0f, 0.0f};
    Color m_bottomTint{1, 1, 1, 1};
};

}  // namespace engine
