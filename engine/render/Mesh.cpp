/*
 * Holds triangle geometry and keeps its bounds, index format and version in step with it. Setters
 * replace one array at a time and bump the version, while the rebuild templates run a begin step,
 * the caller's fill and EndRebuild, which publishes the result with one bump. Bounds come from
 * BoundsBuilder, either walked here after the fact or measured by the fill as it writes.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine {

Mesh::Mesh() {
    static uint64_t next = 0;
    // Counting starts at 1, so no mesh gets uid 0.
    m_uid = ++next;
}

void Mesh::SetVertices(std::vector<Vec3> v) {
    m_vertices = std::move(v);
    // This only widens: a smaller array set later stays at 32 bits until SetIndexFormat, Clear or
    // a rebuild narrows it.
    if (m_vertices.size() > 65535) m_indexFormat = IndexFormat::UInt32;
    RecalculateBounds();
    ++m_version;
}
void Mesh::SetNormals(std::vector<Vec3> n) {
    m_normals = std::move(n);
    ++m_version;
}
void Mesh::SetUVs(std::vector<Vec2> uv) {
    m_uv = std::move(uv);
    ++m_version;
}

bool Mesh::SetIndexFormat(IndexFormat f) {
    if (f == IndexFormat::UInt16 && m_vertices.size() > 65535) return false;
    m_indexFormat = f;
    ++m_version;
    return true;
}

void Mesh::SetSubMeshCount(int n) {
    // At least one sub-mesh must remain, because the rebuild steps take front() without checking.
    m_subMeshes.resize(static_cast<size_t>(std::max(1, n)));
    ++m_version;
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
    static const std::vector<uint32_t> empty;
    if (subMesh < 0 || subMesh >= subMeshCount()) return empty;
    return m_subMeshes[static_cast<size_t>(subMesh)];
}

void Mesh::SetTriangles(std::vector<uint32_t> t, int subMesh) {
    if (subMesh < 0) return;
    // A gap is filled with empty sub-meshes: setting index 3 on a mesh with one creates 1 and 2
    // empty.
    if (subMesh >= subMeshCount()) m_subMeshes.resize(static_cast<size_t>(subMesh) + 1);
    if (m_vertices.size() > 65535) m_indexFormat = IndexFormat::UInt32;
    m_subMeshes[static_cast<size_t>(subMesh)] = std::move(t);
    ++m_version;
}

void Mesh::SetTriangles(const std::vector<int>& t, int subMesh) {
    std::vector<uint32_t> u(t.size());
    for (size_t i = 0; i < t.size(); ++i) u[i] = static_cast<uint32_t>(t[i]);
    SetTriangles(std::move(u), subMesh);
}

std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> out;
    for (auto& s : m_subMeshes) out.insert(out.end(), s.begin(), s.end());
    return out;
}

// The extremes start inverted, so the first finite value in a lane replaces both.
BoundsBuilder::BoundsBuilder() {
    std::fill(m_min, m_min + kLanes, std::numeric_limits<float>::max());
    std::fill(m_max, m_max + kLanes, -std::numeric_limits<float>::max());
}

void BoundsBuilder::Add(std::span<const Vec3> positions) {
    // Twelve running minima and maxima (four vertices' worth) are independent, so the loop
    // vectorises; a position (NaN included) is taken exactly as a one-by-one walk would take it.
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    if (positions.empty()) return;
    const float* f = &positions.front().x;
    const size_t count = 3 * positions.size();
    // Lanes continue from earlier runs through m_count. After 5 positions (15 floats) the next run
    // starts in lane 15 % 12 = 3, and nine single floats bring it to lane 0.
    size_t i = 0;
    auto one = [&](size_t k, float v) {
        m_min[k] = v < m_min[k] ? v : m_min[k];
        m_max[k] = m_max[k] < v ? v : m_max[k];
    };
    // Up to the next float of lane 0, one by one.
    for (; i < count && (m_count + i) % kLanes != 0; ++i) one((m_count + i) % kLanes, f[i]);
#if defined(__SSE__)
    // min(v, m) is v < m ? v : m and max(v, m) is v > m ? v : m, lane by lane, as above. The
    // blocks of twelve floats are walked as two halves at once (twice the independent work);
    // a lane's result is the first of its least values in order, so the second half's result
    // is then taken into the first's exactly as its floats one by one would be.
    if (i + kLanes <= count) {
        // Rounded down to whole blocks: 60 floats left make 5 blocks, so each half is 24 floats
        // and one block remains.
        const size_t half = (count - i) / kLanes / 2 * kLanes;
        const __m128 lowest = _mm_set1_ps(std::numeric_limits<float>::max());
        __m128 loAcc[3], hiAcc[3], loLate[3], hiLate[3];
        for (int r = 0; r < 3; ++r) {
            loAcc[r] = _mm_loadu_ps(m_min + 4 * r), hiAcc[r] = _mm_loadu_ps(m_max + 4 * r);
            loLate[r] = lowest, hiLate[r] = _mm_sub_ps(_mm_setzero_ps(), lowest);
        }
        for (const size_t end = i + half; i < end; i += kLanes)
            for (int r = 0; r < 3; ++r) {
                const __m128 v = _mm_loadu_ps(f + i + 4 * r), w = _mm_loadu_ps(f + i + half + 4 * r);
                // Operand order matters: on a NaN or on equal zeros the instruction returns its
                // second operand, so the running value stays, as in the scalar form.
                loAcc[r] = _mm_min_ps(v, loAcc[r]);
                hiAcc[r] = _mm_max_ps(v, hiAcc[r]);
                loLate[r] = _mm_min_ps(w, loLate[r]);
                hiLate[r] = _mm_max_ps(w, hiLate[r]);
            }
        i += half;
        for (int r = 0; r < 3; ++r) {
            loAcc[r] = _mm_min_ps(loLate[r], loAcc[r]);
            hiAcc[r] = _mm_max_ps(hiLate[r], hiAcc[r]);
        }
        for (; i + kLanes <= count; i += kLanes)  // the odd block left over
            for (int r = 0; r < 3; ++r) {
                const __m128 v = _mm_loadu_ps(f + i + 4 * r);
                loAcc[r] = _mm_min_ps(v, loAcc[r]);
                hiAcc[r] = _mm_max_ps(v, hiAcc[r]);
            }
        for (int r = 0; r < 3; ++r)
            _mm_storeu_ps(m_min + 4 * r, loAcc[r]), _mm_storeu_ps(m_max + 4 * r, hiAcc[r]);
    }
#endif
    // Does all whole blocks where SSE is absent; after the SSE path none are left.
    for (; i + kLanes <= count; i += kLanes)
        for (size_t k = 0; k < kLanes; ++k) one(k, f[i + k]);
    for (; i < count; ++i) one((m_count + i) % kLanes, f[i]);
    // Added last, since the lane arithmetic above needs the count from before this run.
    m_count += count;
}

Bounds BoundsBuilder::Result() const {
    if (m_count == 0) return Bounds{};
    Vec3 lo(m_min[0], m_min[1], m_min[2]), hi(m_max[0], m_max[1], m_max[2]);
    // Folds lanes 3 to 11 into their axes; lane 7, for example, is a y. With fewer than four
    // positions the unused lanes still hold their starting extremes, which lose every comparison.
    for (size_t k = 3; k < kLanes; ++k) {
        lo[static_cast<int>(k % 3)] = std::min(lo[static_cast<int>(k % 3)], m_min[k]);
        hi[static_cast<int>(k % 3)] = std::max(hi[static_cast<int>(k % 3)], m_max[k]);
    }
    return Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateBounds() {
    BoundsBuilder bounds;
    bounds.Add(m_vertices);
    m_bounds = bounds.Result();
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> n(m_vertices.size(), Vec3(0.0f));
    for (auto& s : m_subMeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            // A triangle with an index out of range is skipped whole, so it can't write past the
            // normals.
            if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
            // The cross product is left unnormalised: its length is twice the triangle's area, so
            // larger triangles weigh more in a shared vertex's normal.
            Vec3 f = glm::cross(m_vertices[b] - m_vertices[a], m_vertices[c] - m_vertices[a]);
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    for (auto& v : n) v = Normalized(v);
    m_normals = std::move(n);
    ++m_version;
}

void Mesh::Clear() {
    m_vertices.clear();
    m_normals.clear();
    m_uv.clear();
    m_subMeshes.assign(1, {});
    m_indexFormat = IndexFormat::UInt16;
    m_bounds = Bounds{};
    ++m_version;
}

// Bounds, format and version stay at their old values until EndRebuild, so the two must be paired.
void Mesh::BeginRebuild() {
    m_vertices.clear();
    m_normals.clear();
    m_uv.clear();
    m_subMeshes.resize(1);  // the first sub-mesh keeps its storage
    m_subMeshes.front().clear();
}

void Mesh::BeginSizedRebuild(size_t vertexCount, size_t indexCount, bool uvs) {
    // Elements within the old size keep their old values, so a fill that leaves one unwritten
    // leaves stale data in the mesh.
    m_vertices.resize(vertexCount);
    m_normals.resize(vertexCount);
    if (uvs)
        m_uv.resize(vertexCount);
    else
        m_uv.clear();
    m_subMeshes.resize(1);
    m_subMeshes.front().resize(indexCount);
}

void Mesh::EndRebuild(const BoundsBuilder* measured) {
    // Chosen afresh from the new count, so unlike SetVertices this can return to 16 bits: 65535
    // vertices give UInt16, 65536 give UInt32.
    m_indexFormat = m_vertices.size() > 65535 ? IndexFormat::UInt32 : IndexFormat::UInt16;
    if (measured)
        m_bounds = measured->Result();
    else
        RecalculateBounds();
    ++m_version;
}

}  // namespace engine
