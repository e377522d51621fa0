#include "game/mesh/MeshGeneratorLine2D.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/mesh/MeshGeneratorSurface.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// The up axis of the segment running from `from` to `to`.
inline Vec3 UpAxis(Vec3 from, Vec3 to) {
    const Vec3 d = engine::Normalized(to - from);
    return engine::Normalized(glm::cross(MeshGeneratorLine2D::RightAxis(), d));
}

// The section placed at `p` (offset s at p + s.x * right + s.y * up) with the up axis of the segment being swept (`u`), averaged with
// its placement under the neighbouring segment's up axis when there is a neighbour. A ring
// is shared by the two segments that meet at `p`, so each one is computed once.
// With the right axis (0, 0, -1) and an up axis that has no z (cross(right, d).z is 0), the
// section's x only lowers z and its y moves in the path's plane: Place written out.
void PlaceRing(std::span<const SectionPoint> section, Vec3 p, Vec3 u, const Vec3* neighbourUp, Vec3* ring) {
    if (!neighbourUp) {
        for (size_t k = 0; k < section.size(); ++k) {
            const Vec2 s = section[k].localPosition;
            ring[k] = Vec3(p.x + s.y * u.x, p.y + s.y * u.y, p.z - s.x);
        }
        return;
    }
    const Vec3 w = *neighbourUp;
    for (size_t k = 0; k < section.size(); ++k) {
        const Vec2 s = section[k].localPosition;
        ring[k] = Vec3(0.5f * ((p.x + s.y * u.x) + (p.x + s.y * w.x)), 0.5f * ((p.y + s.y * u.y) + (p.y + s.y * w.y)),
                       p.z - s.x);
    }
}

}  // namespace

size_t MeshGeneratorLine2D::VertexCount(size_t m, size_t n) {
    return 2 * m + (m >= 2 && n >= 2 ? 4 * (m - 1) * (n - 1) : 0);
}

size_t MeshGeneratorLine2D::TriangleCount(size_t m, size_t n) {
    const size_t caps = m >= 3 ? 2 * (m - 2) : 0;
    return caps + (m >= 2 && n >= 2 ? 2 * (m - 1) * (n - 1) : 0);
}

namespace {

// Appends the whole sweep to the three (empty) lists.
void Sweep(std::span<const SectionPoint> section, std::span<const Vec3> p, std::vector<Vec3>& allVerticesList,
           std::vector<Vec3>& allNormalsList, std::vector<uint32_t>& allTrianglesList) {
    const size_t n = p.size();
    const size_t m = section.size();
    if (n < 2) return;
    const Vec3 right = MeshGeneratorLine2D::RightAxis();

    // Lists handed back for a rebuild already hold the capacity; then these reserve nothing.
    allVerticesList.reserve(MeshGeneratorLine2D::VertexCount(m, n));
    allNormalsList.reserve(MeshGeneratorLine2D::VertexCount(m, n));
    allTrianglesList.reserve(3 * MeshGeneratorLine2D::TriangleCount(m, n));

    const Vec3 firstDirection = engine::Normalized(p[1] - p[0]);
    Vec3 upCurrent = UpAxis(p[0], p[1]);  // U_i of the segment being swept
    MeshGeneratorSurface::Generate(section, p[0], right, upCurrent, -firstDirection, 0, true, allVerticesList,
                                   allTrianglesList, allNormalsList);

    if (m >= 2) {
        // Every segment appends the same shape of block: per section edge j the quad
        // A, B, C, D (rings at the segment's start and end), triangles (B, C, A), (B, D, C)
        // and normals s, t, s, t. The blocks are assembled in small buffers and appended whole.
        const size_t edges = m - 1;
        std::vector<Vec3> scratch(2 * m + 8 * edges);
        Vec3* startRing = scratch.data();
        Vec3* endRing = startRing + m;
        Vec3* quadBlock = endRing + m;
        Vec3* normalBlock = quadBlock + 4 * edges;
        std::vector<uint32_t> trianglePattern(6 * edges), triangleBlock(6 * edges);
        for (size_t j = 0; j < edges; ++j) {
            const Vec3 ns = engine::Widen(section[j].localNormal);
            const Vec3 nt = engine::Widen(section[j + 1].localNormal);
            normalBlock[4 * j] = ns;
            normalBlock[4 * j + 1] = nt;
            normalBlock[4 * j + 2] = ns;
            normalBlock[4 * j + 3] = nt;
            const auto a = static_cast<uint32_t>(4 * j);  // A, relative to the block
            const uint32_t tri[6] = {a + 1, a + 2, a, a + 1, a + 3, a + 2};
            std::copy(tri, tri + 6, trianglePattern.begin() + static_cast<std::ptrdiff_t>(6 * j));
        }

        PlaceRing(section, p[0], upCurrent, nullptr, startRing);
        for (size_t i = 1; i < n; ++i) {
            const bool hasNext = i + 1 < n;
            const Vec3 upNext = hasNext ? UpAxis(p[i], p[i + 1]) : Vec3(0.0f);
            PlaceRing(section, p[i], upCurrent, hasNext ? &upNext : nullptr, endRing);
            for (size_t j = 0; j < edges; ++j) {
                quadBlock[4 * j] = startRing[j];
                quadBlock[4 * j + 1] = startRing[j + 1];
                quadBlock[4 * j + 2] = endRing[j];
                quadBlock[4 * j + 3] = endRing[j + 1];
            }
            const auto base = static_cast<uint32_t>(allVerticesList.size());
            for (size_t k = 0; k < triangleBlock.size(); ++k) triangleBlock[k] = trianglePattern[k] + base;
            allVerticesList.insert(allVerticesList.end(), quadBlock, quadBlock + 4 * edges);
            allTrianglesList.insert(allTrianglesList.end(), triangleBlock.begin(), triangleBlock.end());
            allNormalsList.insert(allNormalsList.end(), normalBlock, normalBlock + 4 * edges);
            std::swap(startRing, endRing);
            upCurrent = upNext;
        }
    }

    const Vec3 lastDirection = engine::Normalized(p[n - 1] - p[n - 2]);
    MeshGeneratorSurface::Generate(section, p[n - 1], right, UpAxis(p[n - 2], p[n - 1]), lastDirection,
                                   static_cast<int32_t>(allVerticesList.size()), false, allVerticesList,
                                   allTrianglesList, allNormalsList);
}

}  // namespace

std::shared_ptr<engine::Mesh> MeshGeneratorLine2D::Generate(std::span<const SectionPoint> sectionPoints,
                                                            std::span<const Vec3> pointsPositions,
                                                            std::shared_ptr<engine::Mesh> into) {
    std::shared_ptr<engine::Mesh> mesh = into ? std::move(into) : std::make_shared<engine::Mesh>();
    m_GeneratedMesh = mesh;
    mesh->Rebuild([&](std::vector<Vec3>& vertices, std::vector<Vec3>& normals, std::vector<uint32_t>& triangles) {
        Sweep(sectionPoints, pointsPositions, vertices, normals, triangles);
    });
    return mesh;
}
