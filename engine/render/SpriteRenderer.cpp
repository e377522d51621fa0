/*
 * Gives sprites and sprite masks their world bounds and names their fields. Both go through
 * QuadBounds, so a mask and a sprite of equal size and transform get the same box.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Registration.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteMask.h"

namespace engine {

namespace {
// Boxes the four transformed corners of a rectangle centred on the local origin at z = 0. A 1 by 1
// quad turned 45 degrees about z gives a box about 1.41 wide and high.
Bounds QuadBounds(const Transform& t, Vec2 size) {
    const Mat4& m = t.localToWorldMatrix();
    Vec2 h = size * 0.5f;
    // Starts at a real corner so that no outside point enlarges the box.
    Bounds b{Vec3(m * Vec4(-h.x, -h.y, 0, 1)), Vec3(0.0f)};
    b.Encapsulate(Vec3(m * Vec4(h.x, -h.y, 0, 1)));
    b.Encapsulate(Vec3(m * Vec4(h.x, h.y, 0, 1)));
    b.Encapsulate(Vec3(m * Vec4(-h.x, h.y, 0, 1)));
    return b;
}
}  // namespace

Bounds SpriteRenderer::bounds() const {
    return QuadBounds(transform(), m_size);
}
Bounds SpriteMask::bounds() const {
    return QuadBounds(transform(), m_size);
}

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Field("m_color", &SpriteRenderer::m_color);
    t.Field("m_sprite", &SpriteRenderer::m_sprite);
    t.Field("m_size", &SpriteRenderer::m_size);
    t.Field("m_roundness", &SpriteRenderer::m_roundness);
    t.Field("m_maskInteraction", &SpriteRenderer::m_maskInteraction);
    t.Field("m_tiling", &SpriteRenderer::m_tiling);
    t.Field("m_tileOffset", &SpriteRenderer::m_tileOffset);
    t.Field("m_bottomTint", &SpriteRenderer::m_bottomTint);
}

void SpriteMask::Describe(TypeBuilder<SpriteMask>& t) {
    t.Field("m_sprite", &SpriteMask::m_sprite);
    t.Field("m_size", &SpriteMask::m_size);
    t.Field("m_roundness", &SpriteMask::m_roundness);
    t.Field("m_alphaCutoff", &SpriteMask::m_alphaCutoff);
    t.Field("m_rimWidth", &SpriteMask::m_rimWidth);
}

}  // namespace engine
