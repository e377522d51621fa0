/*
 * Swaps a shared mesh for a private copy the first time mesh() is called, and names the one field
 * that Describe exposes.
 */
#include "engine/render/MeshFilter.h"

namespace engine {

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!m_owned) {
        auto copy = std::make_shared<Mesh>();
        if (m_mesh) {
            copy->SetName(m_mesh->name());
            copy->SetVertices(m_mesh->vertices());
            copy->SetNormals(m_mesh->normals());
            copy->SetUVs(m_mesh->uv());
            copy->SetSubMeshCount(m_mesh->subMeshCount());
            for (int i = 0; i < m_mesh->subMeshCount(); ++i) copy->SetTriangles(m_mesh->GetTriangles(i), i);
        }
        // From here sharedMesh() returns the copy too; SetSharedMesh clears m_owned, so the next
        // mesh() copies again.
        m_mesh = copy;
        m_owned = true;
    }
    return m_mesh;
}

void MeshFilter::Describe(TypeBuilder<MeshFilter>& t) {
    t.Field("m_mesh", &MeshFilter::m_mesh);
}

}  // namespace engine
