#pragma once
// Draws the mesh of the MeshFilter on the same object with its materials, one
// material per sub-mesh in order.
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
public:
    // World-space box around the mesh's bounds.
    Bounds bounds() const override;
    void OnWake() override { EnrolWorld(RenderKind::Mesh); }
    void OnEnable() override { JoinWorld(RenderKind::Mesh); }
    void OnDisable() override { LeaveWorld(RenderKind::Mesh); }
    static void Describe(TypeBuilder<MeshRenderer>& t) {}
};

}  // namespace engine
