#pragma once
// Appends one flat end cap of a swept section: the section's points placed in a
// plane, all with one normal, joined by a triangle fan from the first point.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "game/mesh/SectionPoint.h"

class MeshGeneratorSurface {
public:
    MeshGeneratorSurface() = delete;

    // Vertex k is centerPosition + x_k * rightVector + y_k * upVector. indexOffset is the
    // number of vertices already in allVerticesList. With isClockwise the fan triangles are
    // (o, o+i, o+i-1), otherwise (o, o+i-1, o+i), for i = 2 .. m-1; fewer than three section
    // points add their vertices and normals but no triangle.
    static void Generate(std::span<const SectionPoint> sectionPoints, engine::Vec3 centerPosition,
                         engine::Vec3 rightVector, engine::Vec3 upVector, engine::Vec3 normalVector,
                         int32_t indexOffset, bool isClockwise, std::vector<engine::Vec3>& allVerticesList,
                         std::vector<uint32_t>& allTrianglesList, std::vector<engine::Vec3>& allNormalsList);
    // The same written in place: m vertices and normals from `vertices` and `normals`, the
    // 3 (m - 2) indices of the fan (none below three points) from `triangles`.
    static void Generate(std::span<const SectionPoint> sectionPoints, engine::Vec3 centerPosition,
                         engine::Vec3 rightVector, engine::Vec3 upVector, engine::Vec3 normalVector,
                         int32_t indexOffset, bool isClockwise, engine::Vec3* vertices, uint32_t* triangles,
                         engine::Vec3* normals);
};
