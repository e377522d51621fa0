#pragma once
// Sweeps a cross-section along a path into one closed mesh: a band of side quads,
// four vertices each, between two flat caps.
//
// Every frame along the path has the fixed right axis (0, 0, -1); the up axis of the
// segment from p[i-1] to p[i] is normalize(cross(right, direction)). At an interior
// path point the section is placed with the average of the two neighbouring up axes,
// so it narrows by cos(angle / 2) across a turn; the end rings match their caps.
//
// Output order: start cap (m vertices, fan), then for each segment and each section
// edge the quad A, B, C, D with triangles (B, C, A), (B, D, C) and normals s, t, s, t,
// then the end cap. A mesh above 65,535 vertices gets 32-bit indices.
//
// Every vertex has a texture coordinate: u is how far round the section's outline its
// section point lies (0 at the first point, 1 at the last, by length), v the length of path
// up to its ring over kTextureLength, less whole repeats: each segment's quads start at v in
// [0, 1) and run on by the segment's length. A texture that repeats in v thus wraps the drill
// seamlessly whatever the path's length; the caps take their rings' coordinates.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "game/mesh/SectionPoint.h"

class MeshGeneratorLine2D {
public:
    // Builds a new mesh from `sectionPoints` (an open polyline; a closed profile repeats its
    // first point) swept along `pointsPositions`, keeps it as the generated mesh and returns
    // it. A path of fewer than two points gives an empty mesh.
    //
    // Given `into`, the sweep rewrites that mesh in place instead (same output, its storage
    // reused, a new version): only for a mesh whose every holder should see the new shape.
    std::shared_ptr<engine::Mesh> Generate(std::span<const SectionPoint> sectionPoints,
                                           std::span<const engine::Vec3> pointsPositions,
                                           std::shared_ptr<engine::Mesh> into = nullptr);

    // The mesh of the latest Generate call (null before the first).
    const std::shared_ptr<engine::Mesh>& generatedMesh() const { return m_GeneratedMesh; }

    // Sizes of the output for m section points and n path points (n >= 2).
    static size_t VertexCount(size_t m, size_t n);
    static size_t TriangleCount(size_t m, size_t n);

    // Path units per repeat of the texture along the path.
    static constexpr float kTextureLength = 0.32f;

    // The texture coordinates of the sweep of `sectionPoints` along `pointsPositions`, in the
    // output's vertex order (none for a path of fewer than two points).
    static void TextureCoordinates(std::span<const SectionPoint> sectionPoints,
                                   std::span<const engine::Vec3> pointsPositions,
                                   std::vector<engine::Vec2>& uv);
    // The same into `uv`, which has room for the sweep's VertexCount.
    static void TextureCoordinates(std::span<const SectionPoint> sectionPoints,
                                   std::span<const engine::Vec3> pointsPositions, engine::Vec2* uv);

    // The right axis shared by every frame of the sweep.
    static engine::Vec3 RightAxis() { return {0.0f, 0.0f, -1.0f}; }

private:
    std::shared_ptr<engine::Mesh> m_GeneratedMesh;
};
