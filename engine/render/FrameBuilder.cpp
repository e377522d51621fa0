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

// Appends one quad and extends the last command when it draws with the same state.
void PushQuad(FrameData& f, const Vec3 corners[4], Vec2 uvMin, Vec2 uvMax, uint32_t color, Vec2 half,
              float radius, float alphaFromRed, const Texture2D* tex, StencilMode stencil, float cutoff) {
    const Vec2 uv[4] = {{uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
    const Vec2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    uint32_t index = static_cast<uint32_t>(f.quads.size() / 4);
    for (int i = 0; i < 4; ++i)
        f.quads.push_back({corners[i], uv[i], color, local[i], half, radius, alphaFromRed});
    if (!f.commands.empty()) {
        DrawCommand& last = f.commands.back();
        if (last.kind == DrawCommand::Kind::Quads && last.texture == tex && last.stencil == stencil &&
            last.alphaCutoff == cutoff && last.firstQuad + last.quadCount == index) {
            ++last.quadCount;
            return;
        }
    }
    DrawCommand c;
    c.kind = DrawCommand::Kind::Quads;
    c.firstQuad = index;
    c.quadCount = 1;
    c.texture = tex;
    c.stencil = stencil;
    c.alphaCutoff = cutoff;
    f.commands.push_back(c);
}

void PushTransformedQuad(FrameData& f, const Mat4& m, Vec2 size, float roundness, uint32_t color,
                         const Texture2D* tex, StencilMode stencil, float cutoff) {
    Vec2 h = size * 0.5f;
    // Columns of the matrix: the corners are centre +- the two scaled axes.
    Vec3 c(m[3]), ax(m[0]), ay(m[1]);
    Vec3 x = ax * h.x, y = ay * h.y;
    const Vec3 corners[4] = {c - x - y, c + x - y, c + x + y, c - x + y};
    Vec2 ah = glm::abs(h);
    float radius = std::clamp(roundness, 0.0f, 1.0f) * std::min(ah.x, ah.y);
    PushQuad(f, corners, {0, 0}, {1, 1}, color, ah, radius, 0.0f, tex, stencil, cutoff);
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

void EmitLine(FrameData& f, const LineRenderer& line, const Mat4& view, const Quat& camRot) {
    const auto& pts = line.positions();
    if (pts.empty()) return;
    const Transform& t = line.transform();
    float width = line.width();
    if (!line.useWorldSpace()) width *= std::abs(t.lossyScale().x);
    float hw = width * 0.5f;
    uint32_t color = PackColor(Mul(line.color(), TintOf(line)));
    std::vector<Vec3> world(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        world[i] = line.useWorldSpace() ? pts[i] : t.TransformPoint(pts[i]);
    Vec3 right = camRot * Vec3(1, 0, 0), up = camRot * Vec3(0, 1, 0);
    if (world.size() == 1) {
        const Vec3 c = world[0];
        const Vec3 corners[4] = {c - right * hw - up * hw, c + right * hw - up * hw, c + right * hw + up * hw,
                                 c - right * hw + up * hw};
        PushQuad(f, corners, {0, 0}, {1, 1}, color, {hw, hw}, hw, 0.0f, nullptr, StencilMode::None, 0.0f);
        return;
    }
    // Directions in the view plane; each point is pushed out along the mean of its segments' normals.
    auto dir2 = [&](Vec3 a, Vec3 b) {
        Vec3 d = Vec3(view * Vec4(b - a, 0.0f));
        return Normalized(Vec2(d.x, d.y));
    };
    std::vector<Vec3> offset(world.size());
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
        PushQuad(f, corners, {0, 0}, {1, 1}, color, {1e6f, 1e6f}, 0.0f, 0.0f, nullptr, StencilMode::None,
                 0.0f);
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
        PushQuad(f, corners, {0, 0}, {1, 1}, PackColor(c), {h, h}, std::clamp(e.roundness(), 0.0f, 1.0f) * h,
                 0.0f, nullptr, StencilMode::None, 0.0f);
    }
}

}  // namespace

namespace {

// The material a sub-mesh is drawn with: the one at its index, else the last one.
const Material* SubMeshMaterial(const std::vector<std::shared_ptr<Material>>& mats, int subMesh) {
    if (mats.empty()) return nullptr;
    return mats[std::min<size_t>(static_cast<size_t>(subMesh), mats.size() - 1)].get();
}

// One draw command per non-empty sub-mesh of a mesh renderer.
void AddMeshCommands(const MeshRenderer& mr, const Mesh& mesh, bool blend, FrameData& f) {
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        if (mesh.GetTriangles(s).empty()) continue;
        DrawCommand c;
        c.kind = DrawCommand::Kind::Mesh;
        c.mesh = &mesh;
        c.subMesh = s;
        c.material = SubMeshMaterial(mr.sharedMaterials(), s);
        c.model = mr.transform().localToWorldMatrix();
        c.blend = blend;
        f.commands.push_back(c);
    }
}

}  // namespace

void FrameBuilder::Build(Scene& scene, Camera* camera, Vec2 shake, FrameData& f) {
    f.Clear();
    RenderWorld* world = scene.FindSystem<RenderWorld>();
    if (!camera) camera = world ? world->mainCamera() : nullptr;
    if (!camera) return;
    f.hasCamera = true;
    f.clearColor = camera->backgroundColor();
    Quat camRot = camera->transform().rotation();
    Mat4 camToWorld = glm::mat4_cast(camRot);
    camToWorld[3] = Vec4(camera->transform().position() + camRot * Vec3(shake, 0.0f), 1.0f);
    f.view = glm::inverse(camToWorld);
    f.projection = camera->projectionMatrix();
    if (shake != Vec2(0.0f)) {
        // Zoom in just enough that the shaken view lies inside the still one: a shake never
        // uncovers the background beyond the scene's edge.
        float halfH = camera->orthographic() ? camera->orthographicSize() : 1.0f;
        float halfW = halfH * camera->aspect();
        float k = std::min(1.0f - std::abs(shake.x) / std::max(halfW, 1e-4f),
                           1.0f - std::abs(shake.y) / std::max(halfH, 1e-4f));
        k = std::clamp(k, 0.5f, 1.0f);
        f.projection[0][0] /= k;
        f.projection[1][1] /= k;
    }
    if (!world) return;

    // 1. Opaque meshes, in creation order (the depth buffer sorts them).
    m_items.clear();
    for (Renderer* r : world->renderers(RenderKind::Mesh)) {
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
            m_items.push_back({mr->sortingOrder(), depth, mr->order(), 0, mr});
            continue;
        }
        AddMeshCommands(*mr, *mesh, false, f);
    }

    // 2. Masks into the stencil buffer, grouped by shape so equal masks are one batch.
    auto& masks = world->renderers(RenderKind::Mask);
    m_masks.assign(masks.begin(), masks.end());
    std::sort(m_masks.begin(), m_masks.end(), [](void* a, void* b) {
        auto* ma = static_cast<SpriteMask*>(a);
        auto* mb = static_cast<SpriteMask*>(b);
        uint64_t ta = ma->sprite() ? ma->sprite()->uid() : 0, tb = mb->sprite() ? mb->sprite()->uid() : 0;
        if (ta != tb) return ta < tb;
        return ma->order() < mb->order();
    });
    // Rims first, so that every mask's own shape overwrites the rims of its neighbours.
    for (void* p : m_masks) {
        auto* m = static_cast<SpriteMask*>(p);
        if (m->rimWidth() <= 0.0f || !m->sceneObject().activeInHierarchy()) continue;
        Mat4 model = m->transform().localToWorldMatrix();
        Vec2 scale(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])));
        Vec2 grow(scale.x > 1e-6f ? 2.0f * m->rimWidth() / scale.x : 0.0f,
                  scale.y > 1e-6f ? 2.0f * m->rimWidth() / scale.y : 0.0f);
        PushTransformedQuad(f, model, m->size() + grow, m->sprite() ? 0.0f : m->roundness(), 0xffffffffu,
                            m->sprite().get(), StencilMode::WriteRim, m->alphaCutoff());
    }
    for (void* p : m_masks) {
        auto* m = static_cast<SpriteMask*>(p);
        if (!m->sceneObject().activeInHierarchy()) continue;
        PushTransformedQuad(f, m->transform().localToWorldMatrix(), m->size(),
                            m->sprite() ? 0.0f : m->roundness(), 0xffffffffu, m->sprite().get(),
                            StencilMode::Write, m->alphaCutoff());
        ++f.maskCount;
    }

    // 3. Everything blended: sorting order, then far to near, then creation order.
    auto depthOf = [&](const Renderer& r) { return Vec3(f.view * Vec4(r.transform().position(), 1.0f)).z; };
    for (Renderer* r : world->renderers(RenderKind::Sprite))
        m_items.push_back({r->sortingOrder(), depthOf(*r), r->order(), 1, r});
    for (Renderer* r : world->renderers(RenderKind::Line))
        if (static_cast<LineRenderer*>(r)->positionCount() > 0)
            m_items.push_back({r->sortingOrder(), depthOf(*r), r->order(), 3, r});
    for (Renderer* r : world->renderers(RenderKind::Particles))
        if (static_cast<ParticleEmitter*>(r)->aliveCount() > 0)
            m_items.push_back({r->sortingOrder(), depthOf(*r), r->order(), 4, r});
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    for (const Item& it : m_items) {
        switch (it.kind) {
            case 0: {
                auto* mr = static_cast<MeshRenderer*>(it.renderer);
                AddMeshCommands(*mr, *mr->sceneObject().GetComponent<MeshFilter>()->sharedMesh(), true, f);
                break;
            }
            case 1: {
                auto* s = static_cast<SpriteRenderer*>(it.renderer);
                StencilMode mode =
                    s->maskInteraction() == SpriteMaskInteraction::VisibleOutsideMask  ? StencilMode::Outside
                    : s->maskInteraction() == SpriteMaskInteraction::VisibleInsideMask ? StencilMode::Inside
                    : s->maskInteraction() == SpriteMaskInteraction::VisibleOnMaskRim  ? StencilMode::Rim
                                                                                       : StencilMode::None;
                const Texture2D* tex = TextureOf(s->sprite(), *s);
                PushTransformedQuad(f, s->transform().localToWorldMatrix(), s->size(), s->roundness(),
                                    PackColor(Mul(s->color(), TintOf(*s))), tex, mode, 0.0f);
                break;
            }
            case 3:
                EmitLine(f, *static_cast<LineRenderer*>(it.renderer), f.view, camRot);
                break;
            case 4:
                EmitParticles(f, *static_cast<ParticleEmitter*>(it.renderer), camRot);
                break;
        }
    }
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
        PushQuad(f, corners, q.uvMin, q.uvMax, PackColor(q.color), half, radius, q.alphaFromRed ? 1.0f : 0.0f,
                 q.texture, StencilMode::None, 0.0f);
    }
}

}  // namespace engine
