#include "engine/render/FrameBuilder.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

uint32_t PackColor(Color c) {
    auto q = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return q(c.r) | (q(c.g) << 8) | (q(c.b) << 16) | (q(c.a) << 24);
}

namespace {

Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// One quad: its corners counter-clockwise from the bottom-left, each with its texture
// coordinate, colour and offset from the centre, and the rounded rectangle they share.
struct Quad {
    Vec3 position[4];
    Vec2 uv[4];
    uint32_t color[4];
    Vec2 local[4];
    Vec2 half{0.0f};
    float radius = 0.0f;
    float alphaFromRed = 0.0f;
};

// How a quad is drawn: what the quads of one command share.
struct QuadState {
    const Texture2D* texture = nullptr;
    StencilMode stencil = StencilMode::None;
    float cutoff = 0.0f;
    bool cutout = false;
    bool blend = true;
};

// A quad of one colour over the texture's uvMin..uvMax, its offsets from its half size.
Quad OneColorQuad(const Vec3 (&corners)[4], uint32_t color, Vec2 half, Vec2 uvMin = {0, 0},
                  Vec2 uvMax = {1, 1}) {
    Quad q;
    for (int i = 0; i < 4; ++i) {
        q.position[i] = corners[i];
        q.color[i] = color;
    }
    q.uv[0] = {uvMin.x, uvMin.y};
    q.uv[1] = {uvMax.x, uvMin.y};
    q.uv[2] = {uvMax.x, uvMax.y};
    q.uv[3] = {uvMin.x, uvMax.y};
    q.local[0] = {-half.x, -half.y};
    q.local[1] = {half.x, -half.y};
    q.local[2] = {half.x, half.y};
    q.local[3] = {-half.x, half.y};
    q.half = half;
    return q;
}

// Appends one quad and extends the last command when it draws with the same state.
void PushQuad(FrameData& f, const Quad& q, const QuadState& state) {
    uint32_t index = static_cast<uint32_t>(f.quads.size() / 4);
    for (int i = 0; i < 4; ++i)
        f.quads.push_back({q.position[i], q.uv[i], q.color[i], q.local[i], q.half, q.radius, q.alphaFromRed});
    const bool shaped = q.radius > 0.0f || q.alphaFromRed > 0.0f;
    if (!f.commands.empty()) {
        DrawCommand& last = f.commands.back();
        if (last.kind == DrawCommand::Kind::Quads && last.texture == state.texture &&
            last.stencil == state.stencil && last.alphaCutoff == state.cutoff &&
            last.cutout == state.cutout && last.firstQuad + last.quadCount == index) {
            // Blending an opaque quad changes nothing, so a run blends if any of its quads needs
            // it: opaque sprites never cost a draw call of their own.
            ++last.quadCount;
            last.blendQuads = last.blendQuads || state.blend;
            last.shaped = last.shaped || shaped;
            return;
        }
    }
    DrawCommand c;
    c.kind = DrawCommand::Kind::Quads;
    c.firstQuad = index;
    c.quadCount = 1;
    c.texture = state.texture;
    c.stencil = state.stencil;
    c.alphaCutoff = state.cutoff;
    c.cutout = state.cutout;
    c.blendQuads = state.blend;
    c.shaped = shaped;
    f.commands.push_back(c);
}

// A mask's or a sprite's rectangle of `size`, centred and turned by the matrix, in one colour.
void PushTransformedQuad(FrameData& f, const Mat4& m, Vec2 size, uint32_t color, QuadState state) {
    Vec2 h = size * 0.5f;
    // Columns of the matrix: the corners are centre +- the two scaled axes.
    Vec3 c(m[3]), ax(m[0]), ay(m[1]);
    Vec3 x = ax * h.x, y = ay * h.y;
    const Vec3 corners[4] = {c - x - y, c + x - y, c + x + y, c - x + y};
    state.cutout = state.texture != nullptr;
    PushQuad(f, OneColorQuad(corners, color, glm::abs(h)), state);
}

// A mask without a texture is its rounded rectangle as geometry: a fan of triangles (two per
// quad) from the centre, so writing it needs no discarding shader. Each corner arc has
// kArcSteps segments, enough that the outline stays within half a pixel on a phone screen.
constexpr int kArcSteps = 6;
constexpr int kShapeQuads = 2 * (kArcSteps + 1);

// The fan's quads of a rounded rectangle (roundness > 0), corners in the world.
void ShapeQuads(const Mat4& m, Vec2 h, float r, Vec3 (&quads)[kShapeQuads][4]) {
    Vec2 outline[4 * (kArcSteps + 1) + 1];
    int n = 0;
    const Vec2 centres[4] = {
        {h.x - r, h.y - r}, {-(h.x - r), h.y - r}, {-(h.x - r), -(h.y - r)}, {h.x - r, -(h.y - r)}};
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i <= kArcSteps; ++i) {
            float a = (static_cast<float>(q) + static_cast<float>(i) / kArcSteps) * 1.5707964f;
            outline[n++] = centres[q] + r * Vec2(std::cos(a), std::sin(a));
        }
    outline[n] = outline[0];
    auto world = [&](Vec2 p) { return Vec3(m * Vec4(p, 0.0f, 1.0f)); };
    const Vec3 centre = world(Vec2(0.0f));
    for (int i = 0, k = 0; i + 1 < n + 1; i += 2, ++k) {
        quads[k][0] = centre;
        quads[k][1] = world(outline[i]);
        quads[k][2] = world(outline[i + 1]);
        quads[k][3] = world(outline[std::min(i + 2, n)]);
    }
}

void PushShapeQuad(FrameData& f, const Vec3 (&corners)[4], Vec2 h, StencilMode stencil) {
    Quad q;
    for (int i = 0; i < 4; ++i) {
        q.position[i] = corners[i];
        q.uv[i] = Vec2(0.0f);
        q.color[i] = 0xffffffffu;
        q.local[i] = Vec2(0.0f);
    }
    q.half = h;
    PushQuad(f, q, {.stencil = stencil});
}

void PushMaskShape(FrameData& f, const Mat4& m, Vec2 size, float roundness, StencilMode stencil) {
    Vec2 h = glm::abs(size * 0.5f);
    float r = std::clamp(roundness, 0.0f, 1.0f) * std::min(h.x, h.y);
    if (r <= 0.0f) {
        PushTransformedQuad(f, m, size, 0xffffffffu, {.stencil = stencil});
        return;
    }
    Vec3 quads[kShapeQuads][4];
    ShapeQuads(m, h, r, quads);
    for (const auto& q : quads) PushShapeQuad(f, q, h, stencil);
}

const Texture2D* TextureOf(const std::shared_ptr<Texture2D>& own, const Renderer& r) {
    if (own) return own.get();
    const auto& mats = r.sharedMaterials();
    if (!mats.empty() && mats[0] && mats[0]->mainTexture()) return mats[0]->mainTexture().get();
    return nullptr;
}

Color TintOf(const Renderer& r) {
    const auto& mats = r.sharedMaterials();
    return !mats.empty() && mats[0] ? mats[0]->color() : Color{1, 1, 1, 1};
}

// `world` and `offset` are the caller's lists, kept from frame to frame so that drawing a line
// allocates nothing.
void EmitLine(FrameData& f, const LineRenderer& line, const Mat4& view, const Quat& camRot,
              std::vector<Vec3>& world, std::vector<Vec3>& offset) {
    const auto& pts = line.positions();
    if (pts.empty()) return;
    const Transform& t = line.transform();
    float width = line.width();
    if (!line.useWorldSpace()) width *= std::abs(t.lossyScale().x);
    float hw = width * 0.5f;
    uint32_t color = PackColor(Mul(line.color(), TintOf(line)));
    world.resize(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        world[i] = line.useWorldSpace() ? pts[i] : t.TransformPoint(pts[i]);
    Vec3 right = camRot * Vec3(1, 0, 0), up = camRot * Vec3(0, 1, 0);
    if (world.size() == 1) {
        const Vec3 c = world[0];
        const Vec3 corners[4] = {c - right * hw - up * hw, c + right * hw - up * hw, c + right * hw + up * hw,
                                 c - right * hw + up * hw};
        Quad q = OneColorQuad(corners, color, {hw, hw});
        q.radius = hw;
        PushQuad(f, q, {});
        return;
    }
    // Directions in the view plane; each point is pushed out along the mean of its segments' normals.
    auto dir2 = [&](Vec3 a, Vec3 b) {
        Vec3 d = Vec3(view * Vec4(b - a, 0.0f));
        return Normalized(Vec2(d.x, d.y));
    };
    offset.resize(world.size());
    for (size_t i = 0; i < world.size(); ++i) {
        Vec2 d0 = i > 0 ? dir2(world[i - 1], world[i]) : Vec2(0.0f);
        Vec2 d1 = i + 1 < world.size() ? dir2(world[i], world[i + 1]) : Vec2(0.0f);
        Vec2 d = Normalized(d0 + d1);
        if (d == Vec2(0.0f)) d = d1 != Vec2(0.0f) ? d1 : (d0 != Vec2(0.0f) ? d0 : Vec2(1, 0));
        Vec2 n(-d.y, d.x);
        Vec2 segN = d1 != Vec2(0.0f) ? Vec2(-d1.y, d1.x) : Vec2(-d0.y, d0.x);
        float miter = std::max(glm::dot(n, segN), 0.5f);
        n *= hw / miter;
        offset[i] = right * n.x + up * n.y;
    }
    for (size_t i = 0; i + 1 < world.size(); ++i) {
        const Vec3 corners[4] = {world[i] - offset[i], world[i + 1] - offset[i + 1],
                                 world[i + 1] + offset[i + 1], world[i] + offset[i]};
        PushQuad(f, OneColorQuad(corners, color, {1e6f, 1e6f}), {});
    }
}

void EmitParticles(FrameData& f, const ParticleEmitter& e, const Quat& camRot) {
    Vec3 right = camRot * Vec3(1, 0, 0), up = camRot * Vec3(0, 1, 0);
    Color tint = TintOf(e);
    for (const Particle& p : e.particles()) {
        float k = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        float h = p.size * 0.5f * (1.0f - 0.5f * k);
        Color c = Mul(p.color, tint);
        c.a *= k < 0.6f ? 1.0f : 1.0f - (k - 0.6f) / 0.4f;
        float cs = std::cos(p.angle) * h, sn = std::sin(p.angle) * h;
        Vec3 x = right * cs + up * sn, y = up * cs - right * sn;
        const Vec3 corners[4] = {p.position - x - y, p.position + x - y, p.position + x + y,
                                 p.position - x + y};
        Quad q = OneColorQuad(corners, PackColor(c), {h, h});
        q.radius = std::clamp(e.roundness(), 0.0f, 1.0f) * h;
        PushQuad(f, q, {});
    }
}

}  // namespace

namespace {

// The material a sub-mesh is drawn with: the one at its index, else the last one.
const Material* SubMeshMaterial(const std::vector<std::shared_ptr<Material>>& mats, int subMesh) {
    if (mats.empty()) return nullptr;
    return mats[std::min<size_t>(static_cast<size_t>(subMesh), mats.size() - 1)].get();
}

// One command for one sub-mesh.
void AddMeshCommand(const MeshPart& part, const Material* material, bool blend, FrameData& f) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Mesh;
    c.firstPart = static_cast<uint32_t>(f.meshParts.size());
    c.partCount = 1;
    c.material = material;
    c.blend = blend;
    f.meshParts.push_back(part);
    f.commands.push_back(c);
}

// One draw command per non-empty sub-mesh of a mesh renderer.
void AddMeshCommands(const MeshRenderer& mr, const Mesh& mesh, bool blend, FrameData& f) {
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        if (mesh.GetTriangles(s).empty()) continue;
        AddMeshCommand({&mesh, s, mr.transform().localToWorldMatrix()},
                       SubMeshMaterial(mr.sharedMaterials(), s), blend, f);
    }
}

// A material with a mask texture blends without writing depth, so what comes after it may
// cover it: it keeps its place in the order and is never batched.
bool Masked(const Material* m) {
    return m && m->GetTexture("_MaskTex") != nullptr;
}

// Two materials the device draws with the very same state and uniforms.
bool DrawAlike(const Material* a, const Material* b) {
    if (a == b) return true;
    auto lit = [](const Material* m) { return !m || m->shaderKind() == ShaderKind::Lit; };
    auto color = [](const Material* m) { return m ? m->color() : Color{1, 1, 1, 1}; };
    auto texture = [](const Material* m) { return m ? m->mainTexture().get() : nullptr; };
    Color ca = color(a), cb = color(b);
    return lit(a) == lit(b) && texture(a) == texture(b) && ca.r == cb.r && ca.g == cb.g && ca.b == cb.b &&
           ca.a == cb.a;
}

}  // namespace

// Rows of the coverage grid over the view's height. Finer cells leave fewer fragments to the
// stencil at the masks' edges, but cost the builder more: in the browser 128 rows gave no
// more frames than 64.
constexpr float kGridRows = 64.0f;

void FrameBuilder::Build(Scene& scene, Camera* camera, Vec2 shake, FrameData& f) {
    // The quads of the last mask pass stay in `f` until it is known whether they are kept.
    const uint64_t heldPass = f.maskPass;
    const size_t heldQuads = f.maskQuadEnd;
    std::vector<QuadVertex> held;
    held.swap(f.quads);
    f.Clear();
    held.swap(f.quads);
    RenderWorld* world = scene.FindSystem<RenderWorld>();
    if (!camera) camera = world ? world->mainCamera() : nullptr;
    if (!camera || !world) {
        f.quads.clear();
        if (!camera) return;
    }
    SetUpView(*camera, shake, f);
    if (!world) return;
    m_items.clear();
    AddOpaqueMeshes(*world, f);
    AddMasks(*world, camera, heldPass, heldQuads, f);
    AddBlended(*world, camera->transform().rotation(), f);
}

void FrameBuilder::SetUpView(const Camera& camera, Vec2 shake, FrameData& f) {
    f.hasCamera = true;
    f.clearColor = camera.backgroundColor();
    Quat camRot = camera.transform().rotation();
    Mat4 camToWorld = glm::mat4_cast(camRot);
    camToWorld[3] = Vec4(camera.transform().position() + camRot * Vec3(shake, 0.0f), 1.0f);
    f.view = glm::inverse(camToWorld);
    f.projection = camera.projectionMatrix();
    if (shake != Vec2(0.0f)) {
        // Zoom in just enough that the shaken view lies inside the still one: a shake never
        // uncovers the background beyond the scene's edge.
        float halfH = camera.orthographic() ? camera.orthographicSize() : 1.0f;
        float halfW = halfH * camera.aspect();
        float k = std::min(1.0f - std::abs(shake.x) / std::max(halfW, 1e-4f),
                           1.0f - std::abs(shake.y) / std::max(halfH, 1e-4f));
        k = std::clamp(k, 0.5f, 1.0f);
        f.projection[0][0] /= k;
        f.projection[1][1] /= k;
    }
}

// Opaque meshes, in creation order (the depth buffer sorts them); the see-through ones wait in
// m_items for the blended pass.
void FrameBuilder::AddOpaqueMeshes(const RenderWorld& world, FrameData& f) {
    for (Renderer* r : world.renderers(RenderKind::Mesh)) {
        auto* mr = static_cast<MeshRenderer*>(r);
        auto* filter = mr->sceneObject().GetComponent<MeshFilter>();
        if (!filter || !filter->sharedMesh() || filter->sharedMesh()->vertexCount() == 0) continue;
        const Mesh* mesh = filter->sharedMesh().get();
        const auto& mats = mr->sharedMaterials();
        bool anyBlend = false;
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            const Material* m = SubMeshMaterial(mats, s);
            if (m && m->color().a < 0.999f) anyBlend = true;
        }
        if (anyBlend) {
            float depth = Vec3(f.view * Vec4(mr->transform().position(), 1.0f)).z;
            m_items.push_back({mr->sortingOrder(), depth, mr->order(), RenderKind::Mesh, mr});
            continue;
        }
        // The depth buffer orders opaque meshes, so those whose materials draw alike are
        // gathered into one command each (a masked material in between closes the groups).
        const Mat4& model = mr->transform().localToWorldMatrix();
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            if (mesh->GetTriangles(s).empty()) continue;
            const Material* m = SubMeshMaterial(mats, s);
            if (!m_batchMeshes || Masked(m)) {
                FlushOpaque(f);
                AddMeshCommand({mesh, s, model}, m, false, f);
                continue;
            }
            int group = 0;
            while (group < static_cast<int>(m_groups.size()) &&
                   !DrawAlike(m_groups[static_cast<size_t>(group)], m))
                ++group;
            if (group == static_cast<int>(m_groups.size())) m_groups.push_back(m);
            m_opaque.push_back({m, group, {mesh, s, model}});
        }
    }
    FlushOpaque(f);
}

// Masks into the stencil buffer, grouped by shape so equal masks are one batch; the pass of the
// last frame (its quads held at the start of `f`) is kept while nothing it was made from changed.
void FrameBuilder::AddMasks(const RenderWorld& world, Camera* camera, uint64_t heldPass, size_t heldQuads,
                            FrameData& f) {
    m_masks.clear();
    for (Renderer* r : world.renderers(RenderKind::Mask)) m_masks.push_back(static_cast<SpriteMask*>(r));
    std::sort(m_masks.begin(), m_masks.end(), [](const SpriteMask* ma, const SpriteMask* mb) {
        uint64_t ta = ma->sprite() ? ma->sprite()->uid() : 0, tb = mb->sprite() ? mb->sprite()->uid() : 0;
        if (ta != tb) return ta < tb;
        return ma->order() < mb->order();
    });
    const bool unchanged = MaskPassUnchanged(f);
    if (m_reuseMasks && unchanged && m_maskPass != 0 && heldPass == m_maskPass && heldQuads == m_maskQuads &&
        f.quads.size() >= m_maskQuads) {
        f.quads.resize(m_maskQuads);
        f.commands.insert(f.commands.end(), m_maskCommands.begin(), m_maskCommands.end());
        f.maskCount = m_maskCount;
    } else {
        f.quads.clear();
        const size_t firstCommand = f.commands.size();
        MaskPass(f, camera);
        static uint64_t passes = 0;
        m_maskPass = ++passes;
        m_maskCommands.assign(f.commands.begin() + static_cast<std::ptrdiff_t>(firstCommand),
                              f.commands.end());
        m_maskQuads = f.quads.size();
        m_maskCount = f.maskCount;
    }
    f.maskPass = m_maskPass;
    f.maskQuadEnd = m_maskQuads;
}

// Everything blended: sorting order, then far to near, then creation order.
void FrameBuilder::AddBlended(const RenderWorld& world, const Quat& camRot, FrameData& f) {
    auto depthOf = [&](const Renderer& r) { return Vec3(f.view * Vec4(r.transform().position(), 1.0f)).z; };
    for (Renderer* r : world.renderers(RenderKind::Sprite))
        m_items.push_back({r->sortingOrder(), depthOf(*r), r->order(), RenderKind::Sprite, r});
    for (Renderer* r : world.renderers(RenderKind::Line))
        if (static_cast<LineRenderer*>(r)->positionCount() > 0)
            m_items.push_back({r->sortingOrder(), depthOf(*r), r->order(), RenderKind::Line, r});
    for (Renderer* r : world.renderers(RenderKind::Particles))
        if (static_cast<ParticleEmitter*>(r)->aliveCount() > 0)
            m_items.push_back({r->sortingOrder(), depthOf(*r), r->order(), RenderKind::Particles, r});
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    for (const Item& it : m_items) {
        switch (it.kind) {
            case RenderKind::Mesh: {
                auto* mr = static_cast<MeshRenderer*>(it.renderer);
                AddMeshCommands(*mr, *mr->sceneObject().GetComponent<MeshFilter>()->sharedMesh(), true, f);
                break;
            }
            case RenderKind::Sprite:
                EmitSprite(f, *static_cast<SpriteRenderer*>(it.renderer));
                break;
            case RenderKind::Line:
                EmitLine(f, *static_cast<LineRenderer*>(it.renderer), f.view, camRot, m_linePoints,
                         m_lineOffsets);
                break;
            case RenderKind::Particles:
                EmitParticles(f, *static_cast<ParticleEmitter*>(it.renderer), camRot);
                break;
            case RenderKind::Mask:
            case RenderKind::Count:
                break;
        }
    }
}

bool FrameBuilder::MaskPassUnchanged(const FrameData& f) {
    bool same = f.view == m_maskView && f.projection == m_maskProjection && m_mergeMasks == m_maskMerge;
    m_maskView = f.view;
    m_maskProjection = f.projection;
    m_maskMerge = m_mergeMasks;
    size_t i = 0;
    for (SpriteMask* m : m_masks) {
        const MaskKey key{m,
                          m->transform().localToWorldMatrix(),
                          m->size(),
                          m->roundness(),
                          m->rimWidth(),
                          m->alphaCutoff(),
                          m->sprite().get(),
                          m->sceneObject().activeInHierarchy()};
        if (i < m_maskKeys.size()) {
            if (!(m_maskKeys[i] == key)) {
                same = false;
                m_maskKeys[i] = key;
            }
        } else {
            same = false;
            m_maskKeys.push_back(key);
        }
        ++i;
    }
    if (i != m_maskKeys.size()) {
        same = false;
        m_maskKeys.resize(i);
    }
    return same;
}

// The masks' stencil writes (m_masks sorted), with the coverage grids the masked layers are fitted to.
void FrameBuilder::MaskPass(FrameData& f, Camera* camera) {
    // The view's rectangle in the world (an orthographic camera): masks beyond it are left out,
    // and the coverage grids are laid over it.
    m_inside.valid = m_rim.valid = false;
    Vec2 viewMin(0.0f), viewMax(0.0f);
    bool culling = camera->orthographic();
    if (culling) {
        Mat4 inv = glm::inverse(f.projection * f.view);
        viewMin = Vec2(1e30f), viewMax = Vec2(-1e30f);
        for (Vec2 ndc : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
            Vec4 w = inv * Vec4(ndc, 0.0f, 1.0f);
            Vec2 p = Vec2(w) / w.w;
            viewMin = glm::min(viewMin, p);
            viewMax = glm::max(viewMax, p);
        }
        float step = std::max((viewMax.y - viewMin.y) / kGridRows, 1e-4f);
        for (CoverageGrid* c : {&m_inside, &m_rim}) c->LayOver(viewMin, viewMax, step);
        m_filled.assign(m_inside.cells.size(), 0);
    }
    // The world rectangle of a mask's quad grown by `grow` on each side; false when it lies
    // outside the view.
    auto maskRect = [&](const Mat4& model, Vec2 size, Vec2& mn, Vec2& mx) {
        Vec3 c(model[3]), x = Vec3(model[0]) * (size.x * 0.5f), y = Vec3(model[1]) * (size.y * 0.5f);
        Vec2 e = glm::abs(Vec2(x)) + glm::abs(Vec2(y));
        mn = Vec2(c) - e;
        mx = Vec2(c) + e;
        return !culling || (mx.x >= viewMin.x && mn.x <= viewMax.x && mx.y >= viewMin.y && mn.y <= viewMax.y);
    };
    // An untextured circle lying flat, with a coverage grid to place it on, is held back for
    // EmitDisks (writes of one value commute, so only rims-before-masks orders them).
    auto heldBack = [&](bool rims, const SpriteMask& m, const Mat4& model, Vec2 size, Vec2 mn, Vec2 mx) {
        if (!m_inside.valid || m.sprite() || m.roundness() < 1.0f || size.x != size.y) return false;
        float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1]));
        if (model[0][1] != 0.0f || model[1][0] != 0.0f || std::abs(sx - sy) > 1e-6f * sx || !(sx > 0.0f))
            return false;
        (rims ? m_rimDisks : m_maskDisks)
            .push_back({model, size, Vec2(model[3]), mn, mx, 0.5f * std::abs(size.x) * sx});
        return true;
    };
    m_rimDisks.clear();
    m_maskDisks.clear();
    m_laterMasks.clear();
    // Rims first, so that every mask's own shape overwrites the rims of its neighbours.
    for (SpriteMask* m : m_masks) {
        if (m->rimWidth() <= 0.0f || !m->sceneObject().activeInHierarchy()) continue;
        Mat4 model = m->transform().localToWorldMatrix();
        Vec2 scale(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])));
        Vec2 grow(scale.x > 1e-6f ? 2.0f * m->rimWidth() / scale.x : 0.0f,
                  scale.y > 1e-6f ? 2.0f * m->rimWidth() / scale.y : 0.0f);
        Vec2 mn, mx;
        if (!maskRect(model, m->size() + grow, mn, mx)) continue;
        if (heldBack(true, *m, model, m->size() + grow, mn, mx)) {
            m_rim.MarkDisk(m_rimDisks.back().centre, m_rimDisks.back().radius);
            continue;
        }
        if (m_rim.valid) m_rim.Mark(mn, mx);
        if (m->sprite())
            PushTransformedQuad(
                f, model, m->size() + grow, 0xffffffffu,
                {.texture = m->sprite().get(), .stencil = StencilMode::WriteRim, .cutoff = m->alphaCutoff()});
        else
            PushMaskShape(f, model, m->size() + grow, m->roundness(), StencilMode::WriteRim);
    }
    // The masks' circles are known before the rims' are written: a rim inside a mask is overwritten.
    for (SpriteMask* m : m_masks) {
        if (!m->sceneObject().activeInHierarchy()) continue;
        Mat4 model = m->transform().localToWorldMatrix();
        ++f.maskCount;
        Vec2 mn, mx;
        if (!maskRect(model, m->size(), mn, mx)) continue;
        if (heldBack(false, *m, model, m->size(), mn, mx)) {
            for (CoverageGrid* c : {&m_inside, &m_rim})
                c->MarkDisk(m_maskDisks.back().centre, m_maskDisks.back().radius);
            continue;
        }
        if (m_inside.valid) m_inside.Mark(mn, mx);
        if (m_rim.valid) m_rim.Mark(mn, mx);
        m_laterMasks.push_back({m, model});
    }
    if (m_inside.valid) {
        FillCells(m_rimDisks, m_rimFull);
        FillCells(m_maskDisks, m_maskFull);
    }
    EmitDisks(f, StencilMode::WriteRim);
    for (const auto& [m, model] : m_laterMasks) {
        if (m->sprite())
            PushTransformedQuad(
                f, model, m->size(), 0xffffffffu,
                {.texture = m->sprite().get(), .stencil = StencilMode::Write, .cutoff = m->alphaCutoff()});
        else
            PushMaskShape(f, model, m->size(), m->roundness(), StencilMode::Write);
    }
    EmitDisks(f, StencilMode::Write);
}

void FrameBuilder::FlushOpaque(FrameData& f) {
    std::stable_sort(m_opaque.begin(), m_opaque.end(),
                     [](const Opaque& a, const Opaque& b) { return a.group < b.group; });
    for (size_t i = 0; i < m_opaque.size(); ++i) {
        const Opaque& o = m_opaque[i];
        DrawCommand* last = f.commands.empty() ? nullptr : &f.commands.back();
        if (i > 0 && m_opaque[i - 1].group == o.group && last->partCount < kMaxMeshBatch) {
            f.meshParts.push_back(o.part);
            ++last->partCount;
            continue;
        }
        AddMeshCommand(o.part, m_groups[static_cast<size_t>(o.group)], false, f);
    }
    m_opaque.clear();
    m_groups.clear();
}

void FrameBuilder::CellRange(Vec2 mn, Vec2 mx, int& x0, int& x1, int& y0, int& y1) const {
    // Grown by a little, so that a pixel on a cell's edge is in a cell counted here.
    const Vec2 e(1e-3f * m_inside.step);
    m_inside.Range(mn - e, mx + e, x0, x1, y0, y1);
}

bool FrameBuilder::InCells(const std::vector<uint8_t>& cells, Vec2 mn, Vec2 mx) const {
    int x0, x1, y0, y1;
    CellRange(mn, mx, x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (!cells[m_inside.Index(x, y)]) return false;
    return true;
}

// The circle is drawn as a polygon of 24 sides inside it, which holds the circle of
// cos(7.5 degrees) = 0.9914 of its radius: what lies within 0.985 of the radius is well inside.
constexpr float kWellInside = 0.985f;

void FrameBuilder::FillCells(const std::vector<Disk>& disks, DiskCells& out) {
    const CoverageGrid& g = m_inside;
    out.full.assign(g.cells.size(), 0);
    // A cell counts when its corners are well inside a circle.
    for (const Disk& d : disks) {
        int x0, x1, y0, y1;
        CellRange(d.mn, d.mx, x0, x1, y0, y1);
        float r2 = (kWellInside * d.radius) * (kWellInside * d.radius);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vec2 a = g.origin + g.step * Vec2(static_cast<float>(x), static_cast<float>(y)) - d.centre;
                Vec2 b = a + Vec2(g.step);
                float dx = std::max(a.x * a.x, b.x * b.x), dy = std::max(a.y * a.y, b.y * b.y);
                if (dx + dy <= r2) out.full[g.Index(x, y)] = 1;
            }
    }
    // The circles by the cell of their centre (clamped to the grid), for finding those near a point.
    auto cellOf = [&](Vec2 p) {
        int x = std::clamp(static_cast<int>(std::floor((p.x - g.origin.x) / g.step)), 0, g.columns - 1);
        int y = std::clamp(static_cast<int>(std::floor((p.y - g.origin.y) / g.step)), 0, g.rows - 1);
        return g.Index(x, y);
    };
    out.start.assign(g.cells.size() + 1, 0);
    out.reach = 0.0f;
    for (const Disk& d : disks) {
        ++out.start[cellOf(d.centre) + 1];
        out.reach = std::max(out.reach, d.radius);
    }
    for (size_t i = 1; i < out.start.size(); ++i) out.start[i] += out.start[i - 1];
    out.order.resize(disks.size());
    m_fillAt.assign(out.start.begin(), out.start.end() - 1);
    for (size_t i = 0; i < disks.size(); ++i)
        out.order[static_cast<size_t>(m_fillAt[cellOf(disks[i].centre)]++)] = static_cast<int>(i);
}

bool FrameBuilder::WellInsideOne(const std::vector<Disk>& disks, const DiskCells& cells, const Vec3 (&q)[4],
                                 Vec2 mn, Vec2 mx, int before) const {
    int x0, x1, y0, y1;
    CellRange(mn - Vec2(cells.reach), mx + Vec2(cells.reach), x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            size_t cell = m_inside.Index(x, y);
            for (int k = cells.start[cell]; k < cells.start[cell + 1]; ++k) {
                int j = cells.order[static_cast<size_t>(k)];
                if (j >= before) continue;
                const Disk& d = disks[static_cast<size_t>(j)];
                float r2 = (kWellInside * d.radius) * (kWellInside * d.radius);
                bool inside = true;
                for (const Vec3& p : q)
                    inside = inside && glm::dot(Vec2(p) - d.centre, Vec2(p) - d.centre) <= r2;
                if (inside) return true;
            }
        }
    return false;
}

void FrameBuilder::EmitDisks(FrameData& f, StencilMode mode) {
    const bool rims = mode == StencilMode::WriteRim;
    std::vector<Disk>& disks = rims ? m_rimDisks : m_maskDisks;
    if (disks.empty()) return;
    const DiskCells& own = rims ? m_rimFull : m_maskFull;
    // The stencil is certain in those cells once the pass is written: masked layers leave them out.
    const uint8_t filled = rims ? kFilledAny : kFilledAny | kFilledMask;
    for (size_t i = 0; i < own.full.size(); ++i)
        if (own.full[i]) m_filled[i] |= filled;
    if (!m_mergeMasks) {
        for (const Disk& d : disks) PushMaskShape(f, d.model, d.size, 1.0f, mode);
        disks.clear();
        return;
    }
    const CoverageGrid& g = m_inside;
    for (int y = 0; y < g.rows; ++y) {
        const uint8_t* line = &own.full[g.Index(0, y)];
        for (int x = 0; x < g.columns;) {
            if (!line[x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < g.columns && line[end]) ++end;
            Vec2 a = g.origin + g.step * Vec2(static_cast<float>(x), static_cast<float>(y));
            Vec2 b = g.origin + g.step * Vec2(static_cast<float>(end), static_cast<float>(y + 1));
            const Vec3 corners[4] = {{a.x, a.y, 0}, {b.x, a.y, 0}, {b.x, b.y, 0}, {a.x, b.y, 0}};
            PushShapeQuad(f, corners, Vec2(1e6f), mode);
            x = end;
        }
    }
    // A pair of the fan's triangles is left out where its pixels are written anyway: in cells
    // written as rectangles, well inside a circle of the pass met before (whose own pixels are
    // all written, by the same rule) or, for a rim, in a mask (written after the rims, over them).
    // A circle whose every cell is written as rectangles is left out whole.
    for (size_t i = 0; i < disks.size(); ++i) {
        const Disk& d = disks[i];
        if (InCells(own.full, d.mn, d.mx) || (rims && InCells(m_maskFull.full, d.mn, d.mx))) continue;
        Vec2 h = glm::abs(d.size * 0.5f);
        Vec3 quads[kShapeQuads][4];
        ShapeQuads(d.model, h, std::min(h.x, h.y), quads);
        for (const auto& q : quads) {
            Vec2 mn(q[0]), mx(q[0]);
            for (const Vec3& p : q) {
                mn = glm::min(mn, Vec2(p));
                mx = glm::max(mx, Vec2(p));
            }
            if (InCells(own.full, mn, mx) || WellInsideOne(disks, own, q, mn, mx, static_cast<int>(i)))
                continue;
            if (rims &&
                (InCells(m_maskFull.full, mn, mx) ||
                 WellInsideOne(m_maskDisks, m_maskFull, q, mn, mx, static_cast<int>(m_maskDisks.size()))))
                continue;
            PushShapeQuad(f, q, h, mode);
        }
    }
    disks.clear();
}

// A sprite's rectangle in the world with its texture coordinates and colours, to be drawn
// whole or in pieces.
struct FrameBuilder::SpriteQuads {
    Vec3 centre, x, y;  // the centre and the half axes
    Vec2 uvMin, uvSpan, half;
    Color top, bottom;
    uint32_t topColor, bottomColor;
    float radius;
    QuadState state;

    SpriteQuads(const SpriteRenderer& s, StencilMode mode) {
        const Texture2D* tex = TextureOf(s.sprite(), s);
        top = Mul(s.color(), TintOf(s));
        bottom = Mul(top, s.bottomTint());
        const Mat4& m = s.transform().localToWorldMatrix();
        Vec2 h = s.size() * 0.5f;
        half = glm::abs(h);
        radius = std::clamp(s.roundness(), 0.0f, 1.0f) * std::min(half.x, half.y);
        const bool blend = top.a < 1.0f || bottom.a < 1.0f || radius > 0.0f || (tex && !tex->opaque());
        uvMin = s.tileOffset();
        uvSpan = s.tiling();
        centre = Vec3(m[3]);
        x = Vec3(m[0]) * h.x;
        y = Vec3(m[1]) * h.y;
        topColor = PackColor(top);
        bottomColor = PackColor(bottom);
        state = {.texture = tex, .stencil = mode, .blend = blend};
    }

    // Lying flat in the view: its axes are the world's x and y.
    bool Flat() const {
        return std::abs(x.y) < 1e-6f && std::abs(x.z) < 1e-6f && std::abs(y.x) < 1e-6f &&
               std::abs(y.z) < 1e-6f && std::abs(x.x) > 1e-6f && std::abs(y.y) > 1e-6f;
    }

    // A point of the sprite at (u, v) in 0..1 from its bottom-left corner.
    void Corner(float u, float v, Vec3& pos, Vec2& uv, uint32_t& color, Vec2& local) const {
        pos = centre + x * (2.0f * u - 1.0f) + y * (2.0f * v - 1.0f);
        uv = uvMin + uvSpan * Vec2(u, v);
        color = v >= 1.0f ? topColor
                : v <= 0.0f
                    ? bottomColor
                    : PackColor({bottom.r + (top.r - bottom.r) * v, bottom.g + (top.g - bottom.g) * v,
                                 bottom.b + (top.b - bottom.b) * v, bottom.a + (top.a - bottom.a) * v});
        local = Vec2((2.0f * u - 1.0f) * half.x, (2.0f * v - 1.0f) * half.y);
    }

    // The part u0..u1 x v0..v1 of the sprite.
    void Piece(FrameData& f, float u0, float v0, float u1, float v1) const {
        Quad q;
        Corner(u0, v0, q.position[0], q.uv[0], q.color[0], q.local[0]);
        Corner(u1, v0, q.position[1], q.uv[1], q.color[1], q.local[1]);
        Corner(u1, v1, q.position[2], q.uv[2], q.color[2], q.local[2]);
        Corner(u0, v1, q.position[3], q.uv[3], q.color[3], q.local[3]);
        q.half = half;
        q.radius = radius;
        PushQuad(f, q, state);
    }
};

namespace {

StencilMode StencilOf(SpriteMaskInteraction interaction) {
    switch (interaction) {
        case SpriteMaskInteraction::VisibleOutsideMask:
            return StencilMode::Outside;
        case SpriteMaskInteraction::VisibleInsideMask:
            return StencilMode::Inside;
        case SpriteMaskInteraction::VisibleOnMaskRim:
            return StencilMode::Rim;
        default:
            return StencilMode::None;
    }
}

}  // namespace

void FrameBuilder::EmitSprite(FrameData& f, const SpriteRenderer& s) {
    const StencilMode mode = StencilOf(s.maskInteraction());
    const SpriteQuads sprite(s, mode);
    // A masked sprite lying flat in the view is drawn only over the grid cells where it can
    // show (the stencil still cuts the exact shapes): inside masks, the cells the masks touch;
    // on their rims, the cells the rims touch but no mask fills; outside them, the view's cells
    // no mask or rim fills. A software rasteriser shades every fragment it visits, the ones the
    // stencil then rejects too.
    const bool fit =
        m_fitLayers && sprite.Flat() && m_inside.valid &&
        (mode == StencilMode::Inside || mode == StencilMode::Rim ||
         (mode == StencilMode::Outside &&
          std::any_of(m_filled.begin(), m_filled.end(), [](uint8_t v) { return v & kFilledAny; })));
    if (fit)
        EmitOverCells(f, sprite, mode);
    else
        sprite.Piece(f, 0.0f, 0.0f, 1.0f, 1.0f);
}

bool FrameBuilder::ShowsIn(StencilMode mode, size_t cell) const {
    switch (mode) {
        case StencilMode::Inside:
            return m_inside.cells[cell] != 0;
        case StencilMode::Rim:
            return m_rim.cells[cell] != 0 && !(m_filled[cell] & kFilledMask);
        default:
            return !(m_filled[cell] & kFilledAny);
    }
}

void FrameBuilder::EmitOverCells(FrameData& f, const SpriteQuads& sprite, StencilMode mode) {
    const CoverageGrid& grid = m_inside;
    // World x / y to the sprite's 0..1 (a mirrored sprite runs the other way).
    const float x0 = sprite.centre.x - sprite.x.x, y0 = sprite.centre.y - sprite.y.y;
    auto toU = [&](float wx) { return std::clamp((wx - x0) / (2.0f * sprite.x.x), 0.0f, 1.0f); };
    auto toV = [&](float wy) { return std::clamp((wy - y0) / (2.0f * sprite.y.y), 0.0f, 1.0f); };
    // Runs of cells where it shows, row by row; rows with the same runs make one band of quads.
    auto emitBand = [&](int rowFrom, int rowTo) {
        float va = toV(grid.origin.y + static_cast<float>(rowFrom) * grid.step);
        float vb = toV(grid.origin.y + static_cast<float>(rowTo) * grid.step);
        if (va == vb) return;
        for (auto [col, end] : m_bandRuns) {
            float ua = toU(grid.origin.x + static_cast<float>(col) * grid.step);
            float ub = toU(grid.origin.x + static_cast<float>(end) * grid.step);
            if (ua != ub)
                sprite.Piece(f, std::min(ua, ub), std::min(va, vb), std::max(ua, ub), std::max(va, vb));
        }
    };
    m_bandRuns.clear();
    int bandStart = 0;
    for (int row = 0; row < grid.rows; ++row) {
        m_rowRuns.clear();
        size_t first = grid.Index(0, row);
        for (int col = 0; col < grid.columns;) {
            if (!ShowsIn(mode, first + static_cast<size_t>(col))) {
                ++col;
                continue;
            }
            int end = col;
            while (end < grid.columns && ShowsIn(mode, first + static_cast<size_t>(end))) ++end;
            m_rowRuns.emplace_back(col, end);
            col = end;
        }
        if (m_rowRuns != m_bandRuns) {
            emitBand(bandStart, row);
            std::swap(m_bandRuns, m_rowRuns);
            bandStart = row;
        }
    }
    emitBand(bandStart, grid.rows);
}

void FrameBuilder::Build2D(const DrawList2D& list, int width, int height, FrameData& f) {
    f.Clear();
    f.hasCamera = true;
    f.view = Mat4(1.0f);
    f.projection =
        glm::orthoLH_NO(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    for (const Quad2D& q : list.quads()) {
        Vec2 mn = glm::min(q.min, q.max), mx = glm::max(q.min, q.max);
        const Vec3 corners[4] = {{mn.x, mn.y, 0}, {mx.x, mn.y, 0}, {mx.x, mx.y, 0}, {mn.x, mx.y, 0}};
        Vec2 half = (mx - mn) * 0.5f;
        float radius = std::clamp(q.cornerRadius, 0.0f, std::min(half.x, half.y));
        Quad quad = OneColorQuad(corners, PackColor(q.color), half, q.uvMin, q.uvMax);
        quad.radius = radius;
        quad.alphaFromRed = q.alphaFromRed ? 1.0f : 0.0f;
        PushQuad(f, quad, {.texture = q.texture});
    }
}

}  // namespace engine
