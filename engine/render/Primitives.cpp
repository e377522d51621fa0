/*
 * Generates the built-in meshes in code. Each shape function fills a Builder with vertices and
 * triangle indices, then calls Make once, which moves the arrays into a new Mesh. Rock and Gem
 * only prepare an outline and leave the facets to CutStone. RegisterRenderBuiltins ties each shape
 * to an asset name through a function that builds it when called.
 */
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace engine {

namespace {

// Collects one mesh. v, n and uv run in parallel, one entry per vertex, so vertices should go in
// through Add, which keeps the three the same length.
struct Builder {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    uint32_t Add(Vec3 p, Vec3 normal, Vec2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<uint32_t>(v.size() - 1);
    }
    // Moves the arrays out, so a Builder is good for one mesh. All triangles land in sub-mesh 0.
    std::shared_ptr<Mesh> Make(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->SetTypeInfo(TypeRegistry::Instance().Of<Mesh>());
        m->SetName(name);
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(idx), 0);
        return m;
    }
};

constexpr float kPi = 3.14159265358979f;

}  // namespace

// Triangles wind counter-clockwise seen from outside: (b - a) x (c - a) points outwards.
std::shared_ptr<Mesh> Primitives::Cube() {
    Builder b;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& nrm : normals) {
        // Two axes spanning the face.
        Vec3 up = std::abs(nrm.y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        // u, w and nrm are perpendicular unit vectors with u x w = nrm. For the +x face u is (0,
        // 0, -1) and w is (0, 1, 0), so i0 lies at (0.5, -0.5, 0.5). Faces share no vertices,
        // which keeps the edges hard: 24 vertices in all.
        Vec3 u = glm::cross(up, nrm);
        Vec3 w = glm::cross(nrm, u);
        Vec3 c = nrm * 0.5f;
        uint32_t i0 = b.Add(c - u * 0.5f - w * 0.5f, nrm, {0, 0});
        uint32_t i1 = b.Add(c + u * 0.5f - w * 0.5f, nrm, {1, 0});
        uint32_t i2 = b.Add(c + u * 0.5f + w * 0.5f, nrm, {1, 1});
        uint32_t i3 = b.Add(c - u * 0.5f + w * 0.5f, nrm, {0, 1});
        // The cross product tells which way i0, i1, i2 wind, and the index order follows from it.
        Vec3 f = glm::cross(b.v[i1] - b.v[i0], b.v[i2] - b.v[i0]);
        if (glm::dot(f, nrm) > 0)
            b.idx.insert(b.idx.end(), {i0, i1, i2, i0, i2, i3});
        else
            b.idx.insert(b.idx.end(), {i0, i2, i1, i0, i3, i2});
    }
    return b.Make("Cube");
}

std::shared_ptr<Mesh> Primitives::Quad() {
    Builder b;
    Vec3 nrm(0, 0, -1);
    uint32_t i0 = b.Add({-0.5f, -0.5f, 0}, nrm, {0, 0});
    uint32_t i1 = b.Add({0.5f, -0.5f, 0}, nrm, {1, 0});
    uint32_t i2 = b.Add({0.5f, 0.5f, 0}, nrm, {1, 1});
    uint32_t i3 = b.Add({-0.5f, 0.5f, 0}, nrm, {0, 1});
    // i0, i1, i2 would face +z, so the last two are swapped in each triangle to face -z like the
    // normal.
    b.idx = {i0, i2, i1, i0, i3, i2};
    return b.Make("Quad");
}

std::shared_ptr<Mesh> Primitives::Cylinder(int segments) {
    // Fewer than three segments would enclose no volume.
    if (segments < 3) segments = 3;
    Builder b;
    // Side: a seam of duplicated vertices so the UVs wrap cleanly.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 nrm(std::cos(a), 0, std::sin(a));
        float u = static_cast<float>(i) / static_cast<float>(segments);
        // Each step adds a bottom vertex, then a top one, so column i starts at index 2 * i; the
        // indexing below relies on this order.
        b.Add(nrm * 0.5f + Vec3(0, -0.5f, 0), nrm, {u, 0});
        b.Add(nrm * 0.5f + Vec3(0, 0.5f, 0), nrm, {u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        // a and a + 1 are the bottom and top of this column, c and c + 1 those of the next. For i
        // = 1 they are 2, 3, 4 and 5.
        uint32_t a = static_cast<uint32_t>(2 * i), c = a + 2;
        b.idx.insert(b.idx.end(), {a, a + 1, c + 1, a, c + 1, c});
    }
    // Caps.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? 0.5f : -0.5f;
        Vec3 nrm(0, cap ? 1.0f : -1.0f, 0);
        // The caps get vertices of their own because their normals point along y, while those of
        // the side point outwards.
        uint32_t centre = b.Add({0, y, 0}, nrm, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(b.v.size());
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            b.Add({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, nrm,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int i = 0; i < segments; ++i) {
            uint32_t p = first + static_cast<uint32_t>(i);
            // Seen from above and from below the rim runs in opposite directions, so the two caps
            // need opposite index orders.
            if (cap)
                b.idx.insert(b.idx.end(), {centre, p + 1, p});
            else
                b.idx.insert(b.idx.end(), {centre, p, p + 1});
        }
    }
    return b.Make("Cylinder");
}

std::shared_ptr<Mesh> Primitives::Sphere(int segments, int rings) {
    if (segments < 3) segments = 3;
    if (rings < 2) rings = 2;
    Builder b;
    // Both ends are included in each direction: the last column repeats the first with u = 1, and
    // each pole is a whole row of vertices. The defaults give 17 rows of 25, or 425 vertices.
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float phi = kPi * v;  // 0 at the bottom pole
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float th = 2 * kPi * u;
            Vec3 nrm(std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th));
            b.Add(nrm * 0.5f, nrm, {u, v});
        }
    }
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a is in row r and c directly above it in the next row. With 24 segments, r = 1 and s
            // = 2 give a = 27 and c = 52. At the poles one triangle of each pair collapses to
            // practically no area.
            uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            uint32_t c = a + row;
            b.idx.insert(b.idx.end(), {a, c, c + 1, a, c + 1, a + 1});
        }
    return b.Make("Sphere");
}

namespace {

// A flat-shaded cut stone: the outline (counter-clockwise in the xy plane) at z = 0, a smaller
// inner ring raised towards the camera (-z) capped by a flat table, and a back that meets in
// one point. Every triangle has vertices of its own, so each facet catches the light alone.
std::shared_ptr<Mesh> CutStone(const char* name, const std::vector<Vec2>& outline, Vec2 tableOffset,
                               float tableScale, float front, float back) {
    Builder b;
    auto tri = [&](Vec3 p0, Vec3 p1, Vec3 p2) {
        Vec3 n = glm::cross(p1 - p0, p2 - p0);
        // Drops triangles with almost no area, whose normal could not be normalised reliably.
        if (glm::length(n) < 1e-7f) return;
        n = glm::normalize(n);
        // The origin is taken to be inside the stone, so a normal pointing against the triangle's
        // centre faces inwards; swapping two corners turns it round. Callers of tri therefore need
        // not care about corner order.
        if (glm::dot(n, (p0 + p1 + p2) / 3.0f) < 0) {
            std::swap(p1, p2);
            n = -n;
        }
        for (Vec3 p : {p0, p1, p2}) b.idx.push_back(b.Add(p, n, Vec2(p.x + 0.5f, p.y + 0.5f)));
    };
    size_t n = outline.size();
    std::vector<Vec3> outer(n), inner(n);
    for (size_t i = 0; i < n; ++i) {
        outer[i] = Vec3(outline[i], 0.0f);
        // Scale first, then shift: the first Rock corner, about (0.49, 0.10), becomes about (0.16,
        // 0.11) at z = -0.4.
        inner[i] = Vec3(outline[i] * tableScale + tableOffset, -front);
    }
    Vec3 table(tableOffset, -front), tip(0.0f, 0.0f, back);
    for (size_t i = 0; i < n; ++i) {
        // Wraps round so that the last corner joins the first. Each edge yields up to four
        // triangles, so Rock's nine corners give at most 36.
        size_t j = (i + 1) % n;
        tri(outer[i], outer[j], inner[j]);  // the crown: two facets per edge
        tri(outer[i], inner[j], inner[i]);
        tri(table, inner[i], inner[j]);  // the table
        tri(tip, outer[j], outer[i]);    // the back
    }
    return b.Make(name);
}

}  // namespace

std::shared_ptr<Mesh> Primitives::Rock() {
    // A lumpy outline filling most of the unit square.
    const float radii[9] = {0.5f, 0.44f, 0.49f, 0.4f, 0.47f, 0.5f, 0.42f, 0.48f, 0.45f};
    std::vector<Vec2> outline;
    for (int i = 0; i < 9; ++i) {
        // The constant 0.2 radians only turns the outline; the radii vary the distance from the
        // centre.
        float a = 2 * kPi * static_cast<float>(i) / 9.0f + 0.2f;
        outline.push_back(Vec2(std::cos(a), std::sin(a)) * radii[i]);
    }
    return CutStone("Rock", outline, {-0.06f, 0.07f}, 0.45f, 0.4f, 0.3f);
}

std::shared_ptr<Mesh> Primitives::Gem() {
    // A brilliant's silhouette, point down, turned 45 degrees back so that it stands upright on an
    // object turned 45 degrees about z (as pickups lying in a square trigger are).
    const Vec2 shape[6] = {{-0.28f, 0.42f}, {-0.5f, 0.14f}, {0.0f, -0.55f},
                           {0.5f, 0.14f},   {0.28f, 0.42f}, {0.0f, 0.44f}};
    // The point at (0, -0.55) moves to about (-0.39, -0.39); an object turned by +45 degrees
    // brings it back to straight down.
    float c = std::cos(-kPi / 4), s = std::sin(-kPi / 4);
    std::vector<Vec2> outline;
    for (const Vec2& p : shape) outline.push_back({p.x * c - p.y * s, p.x * s + p.y * c});
    // Counter-clockwise.
    std::reverse(outline.begin(), outline.end());
    Vec2 off(0.0f, 0.12f);
    // The table's offset is turned by the same angle as the outline, so it stays towards the gem's
    // top.
    return CutStone("Gem", outline, {off.x * c - off.y * s, off.x * s + off.y * c}, 0.5f, 0.3f, 0.35f);
}

// Shapes with parameters use their defaults here: 24 segments, and 16 rings for the sphere.
void RegisterRenderBuiltins(AssetStore& assets) {
    assets.RegisterBuiltin("Builtin/Rock", [] { return Primitives::Rock(); });
    assets.RegisterBuiltin("Builtin/Gem", [] { return Primitives::Gem(); });
    assets.RegisterBuiltin("Builtin/Cube", [] { return Primitives::Cube(); });
    assets.RegisterBuiltin("Builtin/Quad", [] { return Primitives::Quad(); });
    assets.RegisterBuiltin("Builtin/Cylinder", [] { return Primitives::Cylinder(); });
    assets.RegisterBuiltin("Builtin/Sphere", [] { return Primitives::Sphere(); });
}

}  // namespace engine
