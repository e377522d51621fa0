/*
 * Builds a flat cap in one pass over the section points and one over the fan; the list version
 * only makes room and passes pointers to the new tails.
 */
#include "game/mesh/MeshGeneratorSurface.h"

using engine::Vec3;

void MeshGeneratorSurface::Generate(std::span<const SectionPoint> sectionPoints, Vec3 centerPosition,
                                    Vec3 rightVector, Vec3 upVector, Vec3 normalVector, int32_t indexOffset,
                                    bool isClockwise, Vec3* vertices, uint32_t* triangles, Vec3* normals) {
    for (const SectionPoint& s : sectionPoints) {
        *vertices++ = centerPosition + s.localPosition.x * rightVector + s.localPosition.y * upVector;
        *normals++ = normalVector;
    }
    const auto o = static_cast<uint32_t>(indexOffset);
    const auto m = static_cast<uint32_t>(sectionPoints.size());
    // Starting at 2 leaves the loop empty below three points. With o = 10 and m = 4, clockwise
    // gives (10, 12, 11) and (10, 13, 12).
    for (uint32_t i = 2; i < m; ++i) {
        *triangles++ = o;
        *triangles++ = isClockwise ? o + i : o + i - 1;
        *triangles++ = isClockwise ? o + i - 1 : o + i;
    }
}

void MeshGeneratorSurface::Generate(std::span<const SectionPoint> sectionPoints, Vec3 centerPosition,
                                    Vec3 rightVector, Vec3 upVector, Vec3 normalVector, int32_t indexOffset,
                                    bool isClockwise, std::vector<Vec3>& allVerticesList,
                                    std::vector<uint32_t>& allTrianglesList,
                                    std::vector<Vec3>& allNormalsList) {
    const size_t m = sectionPoints.size(), v = allVerticesList.size(), t = allTrianglesList.size();
    allVerticesList.resize(v + m);
    allNormalsList.resize(allNormalsList.size() + m);
    // m is unsigned, so m - 2 would wrap for fewer than two points.
    allTrianglesList.resize(t + (m >= 3 ? 3 * (m - 2) : 0));
    // Pointers are taken only after every resize, since growing a vector can move its storage.
    Generate(sectionPoints, centerPosition, rightVector, upVector, normalVector, indexOffset, isClockwise,
             allVerticesList.data() + v, allTrianglesList.data() + t,
             allNormalsList.data() + allNormalsList.size() - m);
}
