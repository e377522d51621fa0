#pragma once
// Erases (or paints in) a sprite-like mesh pixel by pixel with a circular brush.
//
// Init gives the mesh renderer's material a mask texture of its own ("_MaskTex", the size of the
// material's main texture), filled with the start colour; CleanSprite paints the draw colour
// around ray-cast hits on the mesh, as dabs or, while drawing, as joined segments. The share of
// pixels not yet painted is reported in percent. What the two colours mean on screen is up to the
// material's shader. Nothing here runs by itself: whoever casts the rays drives it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"

namespace engine {
class Collider;
}

// Which pair of colours Init uses: Clean starts white and paints black (the defaults), Draw starts
// black and paints white.
enum class DrawState : int32_t { Clean = 0, Draw = 1 };

class SpriteCleaner : public engine::Component {
public:
    // A ray-cast hit on the renderer's mesh: the collider hit (null for none) and the texture
    // coordinate of the hit point, 0..1 from the bottom-left of the texture.
    struct Hit {
        const engine::Collider* collider = nullptr;
        engine::Vec2 textureCoord{0.0f};
    };

    // The material texture property that receives the mask. Materials name their properties.
    static const std::string MaskTex;

    void Init(DrawState drawState);
    void SetStartPosition(const Hit& hit);
    void SetCleanerEnable(bool isEnable) { _isDrawing = isEnable; }
    void CleanSprite(const Hit& hit);
    void PaintOver();
    void SetWaterVisible(bool isVisible);

    // The share of the mask not yet painted in the draw colour, in percent (100 right after Init).
    float CurrentWaterVisiblePixelsPercent() const;

    const std::shared_ptr<engine::Texture2D>& maskTexture() const { return _maskTexture; }
    int maskWidth() const { return _maskWidth; }
    int maskHeight() const { return _maskHeight; }

    static void Describe(engine::TypeBuilder<SpriteCleaner>& t);

private:
    glm::ivec2 HitPixel(const Hit& hit) const;
    void WriteMask();

    engine::Ref<engine::MeshRenderer> _meshRenderer;
    int32_t _cleanRadius = 1;
    std::shared_ptr<engine::Texture2D> _maskTexture;
    std::shared_ptr<engine::Material> _material;
    std::vector<engine::Color> _textureColors;
    engine::Color _drawColorMask{0, 0, 0, 1};
    engine::Color _startColorMask{1, 1, 1, 1};
    glm::ivec2 _lastPosition{0, 0};
    bool _isDrawing = false;
    float _currentWaterVisiblePixels = 0.0f;
    float _pixelPerPercent = 0.0f;
    int32_t _maskWidth = 0;
    int32_t _maskHeight = 0;
};
