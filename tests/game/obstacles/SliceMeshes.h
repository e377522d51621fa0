#pragma once
// Meshes and geometric checks shared by the slicing tests and benchmarks.
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/Mesh.h"
#include "game/obstacles/ColorObstacle.h"

namespace slice_test {

using engine::Vec2;
using engine::Vec3;

// One square face of the unit cube: four vertices with the face normal, wound so that
// (b - a) x (c - a) points outwards.
struct CubeFace {
    Vec3 normal, u, v;  // u x v == normal
};

inline const std::array<CubeFace, 6>& CubeFaces() {
    static const std::array<CubeFace, 6> faces = {{
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    }};
    return faces;
}

// The unit cube centred at `offset`: 24 vertices (4 per face, with the face's normal and
// UVs 0..1), 12 triangles. `subMeshOfFace` puts face f (+x, -x, +y, -y, +z, -z) into a
// sub-mesh; by default all faces are sub-mesh 0.
inline std::shared_ptr<engine::Mesh> MakeCube(Vec3 offset = Vec3(0.0f),
                                              std::array<int, 6> subMeshOfFace = {}) {
    std::vector<Vec3> vertices, normals;
    std::vector<Vec2> uv;
    int subMeshes = 1;
    for (int s : subMeshOfFace) subMeshes = std::max(subMeshes, s + 1);
    std::vector<std::vector<uint32_t>> triangles(static_cast<size_t>(subMeshes));
    const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (size_t f = 0; f < 6; ++f) {
        const CubeFace& face = CubeFaces()[f];
        uint32_t base = static_cast<uint32_t>(vertices.size());
        for (const Vec2& c : corners) {
            vertices.push_back(offset + 0.5f * (face.normal + c.x * face.u + c.y * face.v));
            normals.push_back(face.normal);
            uv.push_back((c + Vec2(1.0f)) * 0.5f);
        }
        auto& list = triangles[static_cast<size_t>(subMeshOfFace[f])];
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.push_back(base + i);
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetName("Cube");
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(std::move(uv));
    mesh->SetSubMeshCount(subMeshes);
    for (int i = 0; i < subMeshes; ++i) mesh->SetTriangles(triangles[static_cast<size_t>(i)], i);
    return mesh;
}

// A unit sphere from a subdivided icosahedron: 20 * 4^subdivisions triangles, shared
// vertices, outward winding, normals along the position.
inline std::shared_ptr<engine::Mesh> MakeIcosphere(int subdivisions) {
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vec3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& p : v) p = glm::normalize(p);
    std::vector<uint32_t> tris = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                  4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                  6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    for (int s = 0; s < subdivisions; ++s) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
        auto mid = [&](uint32_t a, uint32_t b) {
            auto key = std::minmax(a, b);
            auto it = midpoints.find(key);
            if (it != midpoints.end()) return it->second;
            v.push_back(glm::normalize(v[a] + v[b]));
            uint32_t i = static_cast<uint32_t>(v.size() - 1);
            midpoints.emplace(key, i);
            return i;
        };
        std::vector<uint32_t> next;
        for (size_t i = 0; i < tris.size(); i += 3) {
            uint32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
            uint32_t ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
            for (uint32_t x : {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca}) next.push_back(x);
        }
        tris = std::move(next);
    }
    // Make every face wind outwards.
    for (size_t i = 0; i < tris.size(); i += 3) {
        Vec3 a = v[tris[i]], b = v[tris[i + 1]], c = v[tris[i + 2]];
        if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0) std::swap(tris[i + 1], tris[i + 2]);
    }
    std::vector<Vec2> uv;
    for (const Vec3& p : v)
        uv.push_back({0.5f + std::atan2(p.z, p.x) / 6.2831853f, 0.5f + std::asin(p.y) / 3.1415927f});
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetName("Sphere");
    mesh->SetVertices(v);
    mesh->SetNormals(v);
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(tris));
    return mesh;
}

// A piece holding a mesh's arrays, as the first piece of a break.
inline ColorObstacle::PartMesh PieceOf(const engine::Mesh& mesh) {
    ColorObstacle::PartMesh piece;
    std::vector<std::vector<uint32_t>> triangles;
    for (int i = 0; i < mesh.subMeshCount(); ++i) triangles.push_back(mesh.GetTriangles(i));
    piece.SetArrays(mesh.vertices(), mesh.normals(), mesh.uv(), std::move(triangles));
    piece.SetBounds(mesh.bounds());
    return piece;
}

struct Triangle {
    Vec3 a, b, c;
    Vec3 cross() const { return glm::cross(b - a, c - a); }
};

inline std::vector<Triangle> TrianglesOf(const std::vector<Vec3>& vertices,
                                         const std::vector<std::vector<uint32_t>>& subMeshes) {
    std::vector<Triangle> out;
    for (const auto& list : subMeshes)
        for (size_t i = 0; i + 2 < list.size(); i += 3)
            out.push_back({vertices[list[i]], vertices[list[i + 1]], vertices[list[i + 2]]});
    return out;
}
inline std::vector<Triangle> TrianglesOf(const ColorObstacle::PartMesh& p) {
    return TrianglesOf(p.Vertices(), p.Triangles());
}
inline std::vector<Triangle> TrianglesOf(const engine::Mesh& m) {
    std::vector<std::vector<uint32_t>> subMeshes;
    for (int i = 0; i < m.subMeshCount(); ++i) subMeshes.push_back(m.GetTriangles(i));
    return TrianglesOf(m.vertices(), subMeshes);
}

// Volume enclosed by outward-wound triangles (sum of signed tetrahedra from `apex`). For a
// closed, consistently wound surface the result does not depend on the apex.
inline double Volume(const std::vector<Triangle>& tris, Vec3 apex = Vec3(0.0f)) {
    double v = 0;
    for (const Triangle& t : tris) v += glm::dot(t.a - apex, glm::cross(t.b - apex, t.c - apex)) / 6.0;
    return v;
}

// Closed within `tol`: every edge of every triangle of non-zero area is also an edge
// (either way round) of another triangle.
inline bool IsClosed(const std::vector<Triangle>& tris, float tol = 1e-4f, float minArea = 1e-7f) {
    auto near = [&](Vec3 p, Vec3 q) { return glm::length(p - q) <= tol; };
    auto hasEdge = [&](const Triangle& t, Vec3 p, Vec3 q) {
        const Vec3 c[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            Vec3 x = c[k], y = c[(k + 1) % 3];
            if ((near(x, p) && near(y, q)) || (near(x, q) && near(y, p))) return true;
        }
        return false;
    };
    for (size_t i = 0; i < tris.size(); ++i) {
        if (glm::length(tris[i].cross()) * 0.5f <= minArea) continue;
        const Vec3 c[3] = {tris[i].a, tris[i].b, tris[i].c};
        for (int k = 0; k < 3; ++k) {
            bool met = false;
            for (size_t j = 0; j < tris.size() && !met; ++j)
                if (j != i && hasEdge(tris[j], c[k], c[(k + 1) % 3])) met = true;
            if (!met) return false;
        }
    }
    return true;
}

}  // namespace slice_test
