#include "game/mesh/MeshGeneratorSurface.h"

using engine::Vec3;

void MeshGeneratorSurface::Generate(std::span<const SectionPoint> sectionPoints, Vec3 centerPosition,
                                    Vec3 rightVector, Vec3 upVector, Vec3 normalVector, int32_t indexOffset,
                                    bool isClockwise, std::vector<Vec3>& allVerticesList,
                                    std::vector<uint32_t>& allTrianglesList,
                                    std::vector<Vec3>& allNormalsList) {
    for (const SectionPoint& s : sectionPoints) {
        allVerticesList.push_back(centerPosition + s.localPosition.x * rightVector +
                                  s.localPosition.y * upVector);
        allNormalsList.push_back(normalVector);
    }
    const auto o = static_cast<uint32_t>(indexOffset);
    const auto m = static_cast<uint32_t>(sectionPoints.size());
    for (uint32_t i = 2; i < m; ++i) {
        if (isClockwise) {
            allTrianglesList.insert(allTrianglesList.end(), {o, o + i, o + i - 1});
        } else {
            allTrianglesList.insert(allTrianglesList.end(), {o, o + i - 1, o + i});
        }
    }
}
