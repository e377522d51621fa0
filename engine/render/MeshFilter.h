#pragma once
// Holds the mesh a MeshRenderer on the same object draws.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return m_mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> m) {
        m_mesh = std::move(m);
        m_owned = false;
    }
    // This filter's own copy of the mesh, made on first use (a new empty mesh when none).
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> m) {
        m_mesh = std::move(m);
        m_owned = true;
    }

    static void Describe(TypeBuilder<MeshFilter>& t);

private:
    std::shared_ptr<Mesh> m_mesh;
    bool m_owned = false;
};

}  // namespace engine
