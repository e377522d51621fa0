#pragma once
// The device-independent half of drawing a frame: walks the scene's render lists through
// a camera and produces draw commands in order, with every sprite, mask, line and
// particle expanded into one shared quad stream. Runs of quads that share a texture and a
// stencil mode become a single command, so thousands of equal cells cost one draw call.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/CoverageGrid.h"
#include "engine/render/Renderer.h"

namespace engine {

class Scene;
class Camera;
class RenderWorld;
class Mesh;
class Material;
class Texture2D;
class DrawList2D;
class SpriteRenderer;
class SpriteMask;

struct QuadVertex {
    Vec3 position;
    Vec2 uv;
    uint32_t color;  // RGBA8, red in the low byte
    Vec2 local;      // offset from the quad's centre, in the quad's own units
    Vec2 halfSize;   // half the quad's size, same units
    float radius;    // corner radius, same units (0: square)
    float alphaFromRed;
};
static_assert(sizeof(QuadVertex) == 48);

// Masks write 2 into the stencil where they are and 1 on their rim (a band around them);
// Inside draws where 2 is, Rim where 1 is, Outside where nothing was written.
enum class StencilMode : uint8_t { None, Write, WriteRim, Inside, Outside, Rim };

// One sub-mesh of a mesh renderer, placed in the world.
struct MeshPart {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    Mat4 model{1.0f};
};

// At most this many sub-meshes share one draw: each brings its own matrices as uniforms.
constexpr uint32_t kMaxMeshBatch = 24;

struct DrawCommand {
    enum class Kind : uint8_t { Mesh, Quads } kind = Kind::Quads;
    // Mesh: parts [firstPart, firstPart + partCount) of FrameData::meshParts, all drawn with
    // one material in one draw.
    uint32_t firstPart = 0, partCount = 0;
    const Material* material = nullptr;
    bool blend = false;
    // Quads
    uint32_t firstQuad = 0, quadCount = 0;
    const Texture2D* texture = nullptr;  // null: white
    StencilMode stencil = StencilMode::None;
    float alphaCutoff = 0.0f;  // masks discard at or below this alpha
    bool cutout = false;       // a mask whose shape comes from alpha (texture or rounded corners)
    bool blendQuads = true;    // false: opaque quads, written without blending
    bool shaped = false;       // some quad has rounded corners or takes its alpha from red
};

struct FrameData {
    Color clearColor{0, 0, 0, 1};
    Mat4 view{1.0f}, projection{1.0f};
    bool hasCamera = false;
    std::vector<DrawCommand> commands;
    std::vector<QuadVertex> quads;  // four vertices per quad
    std::vector<MeshPart> meshParts;
    int maskCount = 0;
    // The quads [0, maskQuadEnd) are the stencil writes of the masks, made by the builder's mask
    // pass `maskPass` (0: none). A builder whose masks, view and settings did not change since
    // keeps them as they are, and a device that has them uploaded need not upload them again.
    uint64_t maskPass = 0;
    size_t maskQuadEnd = 0;
    void Clear() {
        commands.clear();
        quads.clear();
        meshParts.clear();
        maskCount = 0;
        hasCamera = false;
        maskPass = 0;
        maskQuadEnd = 0;
    }
};

struct FrameStats {
    int drawCalls = 0;
    int quads = 0;
    int meshes = 0;
};

class FrameBuilder {
public:
    // The scene through its main camera; `shake` (world units) offsets the view.
    void Build(Scene& scene, Camera* camera, Vec2 shake, FrameData& out);
    // The screen-space list: pixels from the bottom-left, over a `width` x `height` screen.
    void Build2D(const DrawList2D& list, int width, int height, FrameData& out);
    // Opaque sub-meshes whose materials draw alike share draw commands (on by default); off,
    // each is a command of its own (the same pixels, for comparison).
    void SetBatchMeshes(bool on) { m_batchMeshes = on; }
    // Round masks covered by the grid cells wholly inside other masks are left out (on by
    // default, see EmitDisks); off, every mask is written (the same stencil).
    void SetMergeMasks(bool on) { m_mergeMasks = on; }
    // Sprites drawn only inside masks, on their rims or outside them, lying flat, are drawn only
    // over the grid cells where they can show (on by default); off, each is one quad.
    void SetFitMaskedLayers(bool on) { m_fitLayers = on; }
    // The masks' stencil writes and coverage grids are kept from the last frame while no mask,
    // the view or the settings changed (on by default); off, they are made anew every frame.
    void SetReuseMaskPass(bool on) { m_reuseMasks = on; }

private:
    // The phases of Build, in order.
    void SetUpView(const Camera& camera, Vec2 shake, FrameData& f);
    void AddOpaqueMeshes(const RenderWorld& world, FrameData& f);
    void AddMasks(const RenderWorld& world, Camera* camera, uint64_t heldPass, size_t heldQuads,
                  FrameData& f);
    void AddBlended(const RenderWorld& world, const Quat& camRot, FrameData& f);

    bool m_reuseMasks = true;
    // What the last mask pass was made from: the view, the settings and each mask's state.
    struct MaskKey {
        const SpriteMask* mask;
        Mat4 model;
        Vec2 size;
        float roundness, rimWidth, alphaCutoff;
        const Texture2D* sprite;
        bool active;
        bool operator==(const MaskKey&) const = default;
    };
    std::vector<MaskKey> m_maskKeys;
    Mat4 m_maskView{0.0f}, m_maskProjection{0.0f};
    bool m_maskMerge = true;
    uint64_t m_maskPass = 0;  // the id of the last pass (0: none)
    std::vector<DrawCommand> m_maskCommands;
    size_t m_maskQuads = 0;
    int m_maskCount = 0;
    // True when the masks, sorted, the view and the settings are those of the last pass.
    bool MaskPassUnchanged(const FrameData& f);
    void MaskPass(FrameData& f, Camera* camera);
    bool m_batchMeshes = true;
    bool m_mergeMasks = true;
    bool m_fitLayers = true;
    // Opaque sub-meshes waiting to be grouped by material, in the order they were met.
    struct Opaque {
        const Material* material;
        int group;
        MeshPart part;
    };
    std::vector<Opaque> m_opaque;
    std::vector<const Material*> m_groups;
    void FlushOpaque(FrameData& f);
    struct Item {
        int sortingOrder;
        float depth;
        uint64_t order;
        RenderKind kind;  // Mesh (see-through), Sprite, Line or Particles
        Renderer* renderer;
    };
    std::vector<Item> m_items;
    std::vector<Vec3> m_linePoints, m_lineOffsets;  // a line's points in the world and their offsets
    std::vector<SpriteMask*> m_masks;
    // Where masks are, on a coarse grid over the view: the quads of sprites that show only
    // inside masks or on their rims are cut to these cells (shape, and shape grown by the rim).
    CoverageGrid m_inside, m_rim;
    // Per cell of the same grid, what the stencil is certainly everywhere in it once the masks
    // are written: kFilledAny a value (rim or mask), kFilledMask the mask's own.
    static constexpr uint8_t kFilledAny = 1, kFilledMask = 2;
    std::vector<uint8_t> m_filled;
    void EmitSprite(FrameData& f, const SpriteRenderer& s);
    struct SpriteQuads;
    // Whether a sprite drawn with `mode` can show in the grid cell.
    bool ShowsIn(StencilMode mode, size_t cell) const;
    // The sprite over the grid cells where it can show only.
    void EmitOverCells(FrameData& f, const SpriteQuads& sprite, StencilMode mode);
    std::vector<std::pair<int, int>> m_rowRuns, m_bandRuns;  // [first, end) columns
    // Round masks of one stencil pass, held back so that the grid cells lying wholly inside one
    // of them are written as a few rectangles, and of each mask only the triangles whose pixels
    // nothing else writes: the interior of a tunnel costs one write per pixel, not one per
    // overlapping circle.
    struct Disk {
        Mat4 model;
        Vec2 size, centre, mn, mx;
        float radius;  // in the world
    };
    std::vector<Disk> m_rimDisks, m_maskDisks;
    std::vector<std::pair<SpriteMask*, Mat4>> m_laterMasks;  // masks written after the rims' circles
    // The grid cells lying wholly inside one of a pass's circles, and the circles by the cell of
    // their centre: those of cell c are order[start[c] .. start[c + 1]).
    struct DiskCells {
        std::vector<uint8_t> full;
        std::vector<int> start, order;
        float reach = 0.0f;  // the largest radius
    };
    DiskCells m_rimFull, m_maskFull;
    std::vector<int> m_fillAt;
    void FillCells(const std::vector<Disk>& disks, DiskCells& out);
    void CellRange(Vec2 mn, Vec2 mx, int& x0, int& x1, int& y0, int& y1) const;
    // True when every cell the rectangle touches (grown by a little) is set.
    bool InCells(const std::vector<uint8_t>& cells, Vec2 mn, Vec2 mx) const;
    // True when the quad's corners (within the rectangle mn..mx) lie well inside one of the
    // circles with an index below `before`.
    bool WellInsideOne(const std::vector<Disk>& disks, const DiskCells& cells, const Vec3 (&q)[4], Vec2 mn,
                       Vec2 mx, int before) const;
    void EmitDisks(FrameData& f, StencilMode mode);
};

uint32_t PackColor(Color c);

}  // namespace engine
