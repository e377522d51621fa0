/*
 * Computes a mesh's world box from its transformed local corners, or a zero-size box at the
 * object's position without a mesh.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"

namespace engine {

Bounds MeshRenderer::bounds() const {
    auto* f = sceneObject().GetComponent<MeshFilter>();
    if (!f || !f->sharedMesh()) return {transform().position(), Vec3(0.0f)};
    const Bounds& b = f->sharedMesh()->bounds();
    const Mat4& m = transform().localToWorldMatrix();
    Vec3 mn = b.min(), mx = b.max();
    Bounds out{Vec3(m * Vec4(mn, 1.0f)), Vec3(0.0f)};
    // Bits 0, 1 and 2 of i pick max in x, y, z.
    for (int i = 0; i < 8; ++i) {
        Vec3 c((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
        out.Encapsulate(Vec3(m * Vec4(c, 1.0f)));
    }
    return out;
}

}  // namespace engine
