/*
 * Keeps a per-pixel colour array on the CPU and copies it whole into a mask texture that the
 * material reads. Init must succeed first: it makes the texture, sizes the array and starts the
 * count of unpainted pixels; until then painting calls return without effect. CleanSprite turns a
 * hit into a pixel, stamps a disc or a thick segment into the array, lowers the count for each
 * pixel that changes, and uploads through WriteMask. The last position is shared by all callers,
 * so one that alternates between strokes has to set it before each joined call.
 */
#include "game/terrain/SpriteCleaner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

const std::string SpriteCleaner::MaskTex = "_MaskTex";

namespace {

// Squared distance over the four channels, so the threshold 1e-10 stands for a distance of 1e-5.
// CleanSprite relies on it to count a pixel only the first time it is painted.
bool Differs(const engine::Color& a, const engine::Color& b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da >= 1e-10f;
}

// u * size truncated toward zero; a coordinate that is not a number counts as 0, and one far
// outside the texture is held where the brush's clamping still sees it as outside.
int ToPixel(float coord, int size) {
    float p = coord * static_cast<float>(size);
    if (std::isnan(p)) return 0;
    // 2^30 is exact as a float and fits an int, so the cast after the clamp is defined even for an
    // infinite coordinate.
    constexpr float kLimit = 1 << 30;
    return static_cast<int>(std::clamp(p, -kLimit, kLimit));
}

}  // namespace

void SpriteCleaner::Init(DrawState drawState) {
    // Clean writes nothing here and relies on the member defaults, white to start and black to
    // draw.
    if (drawState == DrawState::Draw) {
        _startColorMask = engine::Color(0, 0, 0, 1);
        _drawColorMask = engine::Color(1, 1, 1, 1);
    }
    engine::MeshRenderer* renderer = _meshRenderer.get();
    if (!renderer) {
        engine::Log::Error("SpriteCleaner '{}': no mesh renderer to erase", name());
        return;
    }
    std::shared_ptr<engine::Material> material = renderer->material();
    // A missing material gives a null texture too, so the one check below covers both.
    const std::shared_ptr<engine::Texture2D> main = material ? material->mainTexture() : nullptr;
    if (!main || main->width() <= 0 || main->height() <= 0) {
        engine::Log::Error("SpriteCleaner '{}': the material has no main texture to size the mask", name());
        return;
    }
    _material = std::move(material);
    auto mask = std::make_shared<engine::Texture2D>(main->width(), main->height());
    mask->SetFilterMode(engine::FilterMode::Bilinear);
    mask->SetWrapMode(engine::WrapMode::Clamp);
    _maskTexture = std::move(mask);
    _maskWidth = _maskTexture->width();
    _maskHeight = _maskTexture->height();

    // One entry per pixel, row after row: pixel (x, y) sits at x + y * _maskWidth, the index
    // CleanSprite uses.
    _textureColors.assign(static_cast<size_t>(_maskWidth) * static_cast<size_t>(_maskHeight),
                          _startColorMask);
    WriteMask();
    _material->SetTexture(MaskTex, _maskTexture);

    _currentWaterVisiblePixels = static_cast<float>(_maskWidth * _maskHeight);
    // A 200 x 100 mask has 20000 pixels, 200 to the percent; with 5000 painted, 15000 / 200
    // reports 75.
    _pixelPerPercent = _currentWaterVisiblePixels / 100.0f;
}

glm::ivec2 SpriteCleaner::HitPixel(const Hit& hit) const {
    return {ToPixel(hit.textureCoord.x, _maskWidth), ToPixel(hit.textureCoord.y, _maskHeight)};
}

void SpriteCleaner::SetStartPosition(const Hit& hit) {
    _lastPosition = HitPixel(hit);
}

void SpriteCleaner::CleanSprite(const Hit& hit) {
    if (!hit.collider) return;
    if (!_maskTexture) return;  // Init has not made a mask
    const glm::ivec2 p = HitPixel(hit);
    // With drawing off the previous point becomes this one, which shrinks the box to a single dab.
    if (!_isDrawing) _lastPosition = p;
    const glm::ivec2 l = _lastPosition;
    // 64-bit box arithmetic: a huge radius or a far hit cannot overflow.
    const int64_t r = _cleanRadius;
    auto clampTo = [](int64_t v, int64_t hi) { return std::clamp<int64_t>(v, 0, hi); };
    // The box spans both ends of the stroke plus the radius. Its upper bounds are exclusive:
    // radius 1 at (10, 10) visits x and y 9 to 10, and the distance test then drops the corner (9,
    // 9). Radius 0 gives an empty box.
    const int64_t x0 = clampTo(int64_t(std::min(p.x, l.x)) - r, _maskWidth);
    const int64_t x1 = clampTo(int64_t(std::max(p.x, l.x)) + r, _maskWidth);
    const int64_t y0 = clampTo(int64_t(std::min(p.y, l.y)) - r, _maskHeight);
    const int64_t y1 = clampTo(int64_t(std::max(p.y, l.y)) + r, _maskHeight);

    const engine::Vec2 pf(p), lf(l);
    const engine::Vec2 d = pf - lf;
    const float dd = glm::dot(d, d);
    // A zero-length stroke must not reach the division by dd below, so it is handled as a dab.
    const bool segment = _isDrawing && dd != 0.0f;
    const float r2 = static_cast<float>(r * r);
    for (int64_t x = x0; x < x1; ++x) {
        for (int64_t y = y0; y < y1; ++y) {
            const engine::Vec2 q(static_cast<float>(x), static_cast<float>(y));
            engine::Vec2 c = pf;
            if (segment) {
                // t is the place on the segment nearest to q, held between its ends so that they
                // come out round. From (0, 0) to (10, 0), q = (4, 1) gives t = 40 / 100 = 0.4, c =
                // (4, 0) and distance 1.
                float t = std::clamp(glm::dot(q - lf, d) / dd, 0.0f, 1.0f);
                c = lf + t * d;
            }
            const engine::Vec2 qc = q - c;
            if (glm::dot(qc, qc) > r2) continue;
            engine::Color& px = _textureColors[static_cast<size_t>(x + y * _maskWidth)];
            if (Differs(px, _drawColorMask)) {
                px = _drawColorMask;
                _currentWaterVisiblePixels -= 1.0f;
            }
        }
    }
    _lastPosition = p;
    WriteMask();
}

void SpriteCleaner::PaintOver() {
    if (!_maskTexture) return;
    const std::vector<engine::Color32>& src = _maskTexture->GetPixels32();
    _textureColors.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) _textureColors[i] = src[i].ToColor();
    std::fill(_textureColors.begin(), _textureColors.end(), _drawColorMask);
    WriteMask();
    if (_material) _material->SetTexture(MaskTex, _maskTexture);
}

void SpriteCleaner::SetWaterVisible(bool isVisible) {
    // Only the renderer is switched; the mask and the count stay as they are.
    if (engine::MeshRenderer* r = _meshRenderer.get()) r->SetEnabled(isVisible);
}

float SpriteCleaner::CurrentWaterVisiblePixelsPercent() const {
    // Before a successful Init the divisor is 0, and the result is 0 rather than a division by
    // zero.
    return _pixelPerPercent > 0.0f ? _currentWaterVisiblePixels / _pixelPerPercent : 0.0f;
}

void SpriteCleaner::WriteMask() {
    std::vector<engine::Color32>& dst = _maskTexture->pixels();
    // The shorter length bounds the copy, so neither buffer is overrun if their sizes differ.
    const size_t n = std::min(dst.size(), _textureColors.size());
    for (size_t i = 0; i < n; ++i) dst[i] = engine::Color32::From(_textureColors[i]);
    _maskTexture->Apply();
}

void SpriteCleaner::Describe(engine::TypeBuilder<SpriteCleaner>& t) {
    t.Field("_meshRenderer", &SpriteCleaner::_meshRenderer).Mark("Header", "SpriteComponents");
    t.Field("_cleanRadius", &SpriteCleaner::_cleanRadius).Mark("Header", "SpriteCleanSettings");
}
