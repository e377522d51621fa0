#pragma once
// A triangle mesh: positions, normals, UVs and sub-meshes of indices.
//
// Indices are kept as 32-bit values; indexFormat() says whether they fit 16 bits
// (what the device uploads). SetIndexFormat(UInt16) with a vertex count above
// 65,535 is refused, so a mesh never wraps its indices silently.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Math.h"

namespace engine {

enum class IndexFormat { UInt16, UInt32 };

// The bounds of positions given in order, in one or several runs: exactly the bounds a mesh of
// all of them, in that order, recalculates (NaN and signed zeros taken alike), whatever the runs.
class BoundsBuilder {
public:
    BoundsBuilder();
    void Add(std::span<const Vec3> positions);
    // Empty bounds when nothing was added.
    Bounds Result() const;

private:
    // Running minima and maxima of the positions read as one run of floats x, y, z, x, ...:
    // lane k takes the floats whose index is k modulo kLanes, so lane k % 3 is an axis.
    static constexpr size_t kLanes = 12;
    float m_min[kLanes], m_max[kLanes];
    size_t m_count = 0;  // floats added
};

class Mesh : public Asset {
public:
    Mesh();

    // Unique for the life of the process (devices key their uploads by it, never by address).
    uint64_t uid() const { return m_uid; }

    const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }

    const std::vector<Vec3>& vertices() const { return m_vertices; }
    const std::vector<Vec3>& normals() const { return m_normals; }
    const std::vector<Vec2>& uv() const { return m_uv; }
    void SetVertices(std::vector<Vec3> v);
    void SetNormals(std::vector<Vec3> n);
    void SetUVs(std::vector<Vec2> uv);
    size_t vertexCount() const { return m_vertices.size(); }

    IndexFormat indexFormat() const { return m_indexFormat; }
    // False (and no change) when UInt16 is asked for more than 65,535 vertices.
    bool SetIndexFormat(IndexFormat f);

    int subMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
    void SetSubMeshCount(int n);
    // Triangles (index triples) of a sub-mesh. Indices must be below vertexCount();
    // SetTriangles switches to 32-bit indices by itself when the vertex count needs it.
    const std::vector<uint32_t>& GetTriangles(int subMesh = 0) const;
    void SetTriangles(std::vector<uint32_t> triangles, int subMesh = 0);
    // All sub-meshes' triangles, in order.
    std::vector<uint32_t> triangles() const;
    void SetTriangles(const std::vector<int>& triangles, int subMesh = 0);

    const Bounds& bounds() const { return m_bounds; }
    void RecalculateBounds();
    void RecalculateNormals();
    void Clear();

    // Rewrites the whole mesh in place, keeping the storage of its arrays: `fill(vertices,
    // normals, triangles)` receives them emptied (capacity kept) and appends the new content.
    // Afterwards the mesh is what a new mesh given those arrays would be (one sub-mesh, no UVs,
    // bounds recalculated, 32-bit indices only when the vertex count needs them), with its name
    // and uid kept and a new version, so a device uploads it again. Rebuilding a mesh of the
    // same size or smaller allocates nothing.
    template <class Fill>
    void Rebuild(Fill&& fill) {
        BeginRebuild();
        fill(m_vertices, m_normals, m_subMeshes.front());
        EndRebuild(nullptr);
    }

    // Rebuild for a fill that measures what it writes: `fill(vertices, normals, triangles,
    // bounds)` also adds every position it appends, in order, to `bounds`, and the mesh takes
    // that result instead of walking its vertices again (which a fill can do while they are
    // still in a cache). Otherwise the same as Rebuild.
    template <class Fill>
    void RebuildMeasured(Fill&& fill) {
        BeginRebuild();
        BoundsBuilder bounds;
        fill(m_vertices, m_normals, m_subMeshes.front(), bounds);
        EndRebuild(&bounds);
    }

    // RebuildMeasured for a fill that knows its sizes: the arrays are sized to `vertexCount`
    // positions and normals and `indexCount` indices first (storage kept; only room beyond the
    // previous content is cleared, none when the size is the same), and `fill(vertices,
    // normals, triangles, bounds)` writes every element of the three spans in place, adding
    // every position, in order, to `bounds`. Otherwise the same as Rebuild.
    template <class Fill>
    void RebuildSized(size_t vertexCount, size_t indexCount, Fill&& fill) {
        BeginSizedRebuild(vertexCount, indexCount);
        BoundsBuilder bounds;
        fill(std::span<Vec3>(m_vertices), std::span<Vec3>(m_normals),
             std::span<uint32_t>(m_subMeshes.front()), bounds);
        EndRebuild(&bounds);
    }
    // The same with the texture coordinates too, written in place:
    // fill(vertices, normals, uv, triangles, bounds).
    template <class Fill>
    void RebuildSizedWithUVs(size_t vertexCount, size_t indexCount, Fill&& fill) {
        BeginSizedRebuild(vertexCount, indexCount, true);
        BoundsBuilder bounds;
        fill(std::span<Vec3>(m_vertices), std::span<Vec3>(m_normals), std::span<Vec2>(m_uv),
             std::span<uint32_t>(m_subMeshes.front()), bounds);
        EndRebuild(&bounds);
    }

    // Bumped on every change, so a device knows when to upload again.
    uint64_t version() const { return m_version; }

private:
    void BeginRebuild();
    void BeginSizedRebuild(size_t vertexCount, size_t indexCount, bool uvs = false);
    void EndRebuild(const BoundsBuilder* measured);

    std::string m_name;
    std::vector<Vec3> m_vertices, m_normals;
    std::vector<Vec2> m_uv;
    std::vector<std::vector<uint32_t>> m_subMeshes{std::vector<uint32_t>{}};
    IndexFormat m_indexFormat = IndexFormat::UInt16;
    Bounds m_bounds;
    uint64_t m_version = 0;
    uint64_t m_uid;
};

}  // namespace engine
