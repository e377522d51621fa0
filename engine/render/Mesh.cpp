#include "engine/render/Mesh.h"

#include <algorithm>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine {

Mesh::Mesh() {
    static uint64_t next = 0;
    m_uid = ++next;
}

void Mesh::SetVertices(std::vector<Vec3> v) {
    m_vertices = std::move(v);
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

void Mesh::RecalculateBounds() {
    if (m_vertices.empty()) {
        m_bounds = Bounds{};
        return;
    }
    // The positions read as one run of floats x, y, z, x, ...: twelve running minima and maxima
    // (four vertices' worth, lane k on axis k % 3) are independent, so the loop vectorises;
    // a vertex's position (NaN included) is taken exactly as a one-by-one walk would take it.
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    constexpr size_t kLanes = 12;
    const float* f = &m_vertices.front().x;
    const size_t count = 3 * m_vertices.size();
    float mn[kLanes], mx[kLanes];
    std::fill(mn, mn + kLanes, std::numeric_limits<float>::max());
    std::fill(mx, mx + kLanes, -std::numeric_limits<float>::max());
    size_t i = 0;
#if defined(__SSE__)
    // min(v, m) is v < m ? v : m and max(v, m) is v > m ? v : m, lane by lane, as below.
    __m128 loAcc[3], hiAcc[3];
    for (int r = 0; r < 3; ++r) loAcc[r] = _mm_loadu_ps(mn + 4 * r), hiAcc[r] = _mm_loadu_ps(mx + 4 * r);
    for (; i + kLanes <= count; i += kLanes)
        for (int r = 0; r < 3; ++r) {
            const __m128 v = _mm_loadu_ps(f + i + 4 * r);
            loAcc[r] = _mm_min_ps(v, loAcc[r]);
            hiAcc[r] = _mm_max_ps(v, hiAcc[r]);
        }
    for (int r = 0; r < 3; ++r) _mm_storeu_ps(mn + 4 * r, loAcc[r]), _mm_storeu_ps(mx + 4 * r, hiAcc[r]);
#endif
    for (; i + kLanes <= count; i += kLanes)
        for (size_t k = 0; k < kLanes; ++k) {
            mn[k] = f[i + k] < mn[k] ? f[i + k] : mn[k];
            mx[k] = mx[k] < f[i + k] ? f[i + k] : mx[k];
        }
    for (; i < count; ++i) {
        const size_t k = i % kLanes;
        mn[k] = f[i] < mn[k] ? f[i] : mn[k];
        mx[k] = mx[k] < f[i] ? f[i] : mx[k];
    }
    Vec3 lo(mn[0], mn[1], mn[2]), hi(mx[0], mx[1], mx[2]);
    for (size_t k = 3; k < kLanes; ++k) {
        lo[static_cast<int>(k % 3)] = std::min(lo[static_cast<int>(k % 3)], mn[k]);
        hi[static_cast<int>(k % 3)] = std::max(hi[static_cast<int>(k % 3)], mx[k]);
    }
    m_bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> n(m_vertices.size(), Vec3(0.0f));
    for (auto& s : m_subMeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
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

void Mesh::BeginRebuild() {
    m_vertices.clear();
    m_normals.clear();
    m_uv.clear();
    m_subMeshes.resize(1);  // the first sub-mesh keeps its storage
    m_subMeshes.front().clear();
}

void Mesh::EndRebuild() {
    m_indexFormat = m_vertices.size() > 65535 ? IndexFormat::UInt32 : IndexFormat::UInt16;
    RecalculateBounds();
    ++m_version;
}

}  // namespace engine
