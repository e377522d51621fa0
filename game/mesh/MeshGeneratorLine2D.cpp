#include "game/mesh/MeshGeneratorLine2D.h"

#include <cstdint>
#include <vector>

#include "game/mesh/MeshGeneratorSurface.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// The up axis of the segment running from `from` to `to`.
Vec3 UpAxis(Vec3 from, Vec3 to) {
    const Vec3 d = engine::Normalized(to - from);
    return engine::Normalized(glm::cross(MeshGeneratorLine2D::RightAxis(), d));
}

// Section offset `s` placed at path point `p` with up axis `u`.
inline Vec3 Place(Vec3 p, Vec2 s, Vec3 u) {
    return p + s.x * MeshGeneratorLine2D::RightAxis() + s.y * u;
}

// A ring point at `p` for the current segment's up axis `u`, averaged with the placement
// under the neighbouring segment's up axis when there is one.
inline Vec3 RingPoint(Vec3 p, Vec2 s, Vec3 u, const Vec3* neighbourUp) {
    const Vec3 v = Place(p, s, u);
    return neighbourUp ? 0.5f * (v + Place(p, s, *neighbourUp)) : v;
}

}  // namespace

size_t MeshGeneratorLine2D::VertexCount(size_t m, size_t n) {
    return 2 * m + (m >= 2 && n >= 2 ? 4 * (m - 1) * (n - 1) : 0);
}

size_t MeshGeneratorLine2D::TriangleCount(size_t m, size_t n) {
    const size_t caps = m >= 3 ? 2 * (m - 2) : 0;
    return caps + (m >= 2 && n >= 2 ? 2 * (m - 1) * (n - 1) : 0);
}

std::shared_ptr<engine::Mesh> MeshGeneratorLine2D::Generate(std::span<const SectionPoint> sectionPoints,
                                                            std::span<const Vec3> pointsPositions) {
    auto mesh = std::make_shared<engine::Mesh>();
    m_GeneratedMesh = mesh;
    const size_t n = pointsPositions.size();
    const size_t m = sectionPoints.size();
    if (n < 2) return mesh;

    const std::span<const Vec3> p = pointsPositions;
    const std::span<const SectionPoint> section = sectionPoints;
    const Vec3 right = RightAxis();

    std::vector<Vec3> allVerticesList;
    std::vector<uint32_t> allTrianglesList;
    std::vector<Vec3> allNormalsList;
    allVerticesList.reserve(VertexCount(m, n));
    allNormalsList.reserve(VertexCount(m, n));
    allTrianglesList.reserve(3 * TriangleCount(m, n));

    const Vec3 firstDirection = engine::Normalized(p[1] - p[0]);
    Vec3 upCurrent = UpAxis(p[0], p[1]);  // U_i of the segment being swept
    MeshGeneratorSurface::Generate(section, p[0], right, upCurrent, -firstDirection, 0, true, allVerticesList,
                                   allTrianglesList, allNormalsList);

    Vec3 upPrevious{0.0f};
    for (size_t i = 1; i < n; ++i) {
        const bool hasPrevious = i >= 2;
        const bool hasNext = i + 1 < n;
        const Vec3 upNext = hasNext ? UpAxis(p[i], p[i + 1]) : Vec3(0.0f);
        const Vec3* startNeighbour = hasPrevious ? &upPrevious : nullptr;
        const Vec3* endNeighbour = hasNext ? &upNext : nullptr;
        for (size_t j = 0; j + 1 < m; ++j) {
            const SectionPoint& s = section[j];
            const SectionPoint& t = section[j + 1];
            allVerticesList.push_back(RingPoint(p[i - 1], s.localPosition, upCurrent, startNeighbour));  // A
            allVerticesList.push_back(RingPoint(p[i - 1], t.localPosition, upCurrent, startNeighbour));  // B
            allVerticesList.push_back(RingPoint(p[i], s.localPosition, upCurrent, endNeighbour));        // C
            allVerticesList.push_back(RingPoint(p[i], t.localPosition, upCurrent, endNeighbour));        // D
            const auto c = static_cast<uint32_t>(allVerticesList.size());
            allTrianglesList.insert(allTrianglesList.end(), {c - 3, c - 2, c - 4, c - 3, c - 1, c - 2});
            const Vec3 ns = engine::Widen(s.localNormal);
            const Vec3 nt = engine::Widen(t.localNormal);
            allNormalsList.insert(allNormalsList.end(), {ns, nt, ns, nt});
        }
        upPrevious = upCurrent;
        upCurrent = upNext;
    }

    const Vec3 lastDirection = engine::Normalized(p[n - 1] - p[n - 2]);
    MeshGeneratorSurface::Generate(section, p[n - 1], right, UpAxis(p[n - 2], p[n - 1]), lastDirection,
                                   static_cast<int32_t>(allVerticesList.size()), false, allVerticesList,
                                   allTrianglesList, allNormalsList);

    mesh->SetVertices(std::move(allVerticesList));
    mesh->SetTriangles(std::move(allTrianglesList));
    mesh->SetNormals(std::move(allNormalsList));
    return mesh;
}
