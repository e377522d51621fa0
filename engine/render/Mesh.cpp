#include "engine/render/Mesh.h"

#include <algorithm>
#include <limits>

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
    Vec3 mn(std::numeric_limits<float>::max()), mx(-std::numeric_limits<float>::max());
    for (const Vec3& v : m_vertices) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    m_bounds = Bounds::FromMinMax(mn, mx);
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

}  // namespace engine
