/*
 * Grows one box around the renderer bounds of an object and its children, skipping renderers that
 * have no mesh filter or no mesh.
 */
#include "framework/core/utils/SceneObjectTools.h"

#include <glm/glm.hpp>

#include "engine/core/Scene.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

engine::Bounds SceneObjectTools::GetSceneObjectBounds(engine::SceneObject& gObject) {
    using engine::Vec3;
    engine::Bounds running{Vec3(0.0f), Vec3(0.0f)};
    std::vector<engine::Renderer*> renderers;
    gObject.GetComponentsInChildren<engine::Renderer>(renderers, false);
    const bool editing = gObject.scene() && gObject.scene()->editMode();
    for (engine::Renderer* r : renderers) {
        auto* filter = r->sceneObject().GetComponent<engine::MeshFilter>();
        if (!filter) continue;
        std::shared_ptr<engine::Mesh> mesh = editing ? filter->sharedMesh() : filter->mesh();
        if (!mesh) continue;
        mesh->RecalculateBounds();
        engine::Bounds b = r->bounds();
        Vec3 size = b.size();
        // Skips only a box with no size on all three axes; a flat one of size (2, 0, 2) gives 8
        // and counts.
        if (glm::dot(size, size) <= 0.0f) continue;
        Vec3 rs = running.size();
        // The first box replaces the zero-sized start. Merging the two would pull the origin in: a
        // box from 5 to 7 on x would become 0 to 7.
        if (glm::dot(rs, rs) <= 0.0f) {
            running = b;
        } else {
            running = engine::Bounds::FromMinMax(glm::min(running.min(), b.min()),
                                                 glm::max(running.max(), b.max()));
        }
    }
    return {running.center, glm::abs(running.extents)};
}
