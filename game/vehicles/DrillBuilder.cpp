/*
 * Turns a drawn stroke into a drill mesh and mounts it on the drills it is given. The stroke is
 * moved to the origin, scaled and turned to point down, then a fixed cross-section is swept along
 * it. The old mesh is offered to the generator for reuse when the drills are its only holders.
 * Last, the vehicle's box colliders are resized from a mask-spawn mesh.
 */
#include "game/vehicles/DrillBuilder.h"

#include <algorithm>

#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "game/mesh/MeshGeneratorLine2D.h"

using engine::Vec2;
using engine::Vec3;

void DrillBuilder::NormalizeStroke(std::vector<Vec3>& points) {
    if (points.empty()) return;
    // Copied before the loop, because the first point itself becomes (0, 0, 0) and could no longer
    // serve as the origin for the rest.
    const float x0 = points.front().x;
    const float y0 = points.front().y;
    for (Vec3& p : points) p = Vec3((p.x - x0) / kStrokeScaleX, (p.y - y0) / kStrokeScaleY, 0.0f);
}

// Compares how far the path reaches above and below its start and mirrors it if it rises further.
// Heights 0, 3, -1 reach 3 up and 1 down, so they become 0, -3, 1; a tie is left alone.
void DrillBuilder::PointDown(std::vector<Vec3>& path) {
    float above = 0.0f, below = 0.0f;
    for (const Vec3& p : path) {
        above = std::max(above, p.y);
        below = std::max(below, -p.y);
    }
    if (above <= below) return;
    for (Vec3& p : path) p.y = -p.y;
}

// Eight corners listed clockwise, with the first repeated as the ninth to close the outline. After
// scaling it reaches 0.1 to each side and 0.06 up and down.
std::array<SectionPoint, 9> DrillBuilder::DrillSection() {
    constexpr float kScale = 0.1f;
    const Vec2 top(0, 1), right(1, 0), bottom(0, -1), left(-1, 0);
    return {{
        {Vec2(-0.6f, 0.6f) * kScale, top},
        {Vec2(0.6f, 0.6f) * kScale, top},
        {Vec2(1.0f, 0.1f) * kScale, right},
        {Vec2(1.0f, -0.1f) * kScale, right},
        {Vec2(0.6f, -0.6f) * kScale, bottom},
        {Vec2(-0.6f, -0.6f) * kScale, bottom},
        {Vec2(-1.0f, -0.1f) * kScale, left},
        {Vec2(-1.0f, 0.1f) * kScale, left},
        {Vec2(-0.6f, 0.6f) * kScale, top},
    }};
}

std::shared_ptr<engine::Mesh> DrillBuilder::ReusableDrillMesh(
    std::span<const engine::Ref<engine::SceneObject>> drills) {
    std::shared_ptr<engine::Mesh> candidate;
    long holders = 0;  // distinct drill filters holding the candidate
    for (size_t i = 0; i < drills.size(); ++i) {
        const engine::MeshFilter* filter =
            drills[i] ? drills[i]->GetComponent<engine::MeshFilter>() : nullptr;
        if (!filter || !filter->sharedMesh()) continue;
        if (!candidate) candidate = filter->sharedMesh();
        // Drills with some other mesh are not counted; the candidate is the first mesh found.
        if (filter->sharedMesh() != candidate) continue;
        // A drill listed twice holds the mesh once; counting it twice could hide an outside holder.
        bool seen = false;
        for (size_t k = 0; k < i && !seen; ++k)
            seen = drills[k] && drills[k]->GetComponent<engine::MeshFilter>() == filter;
        if (!seen) ++holders;
    }
    // Assets stay as loaded. Otherwise every reference but `candidate` itself must be a drill's.
    if (!candidate || !candidate->assetPath().empty()) return nullptr;
    // Two drills sharing a mesh give 2 holders and a use count of 3 with `candidate`, so it can be
    // reused. One more owner elsewhere makes 4, and rebuilding in place would change that owner's
    // mesh too, so the answer is null.
    return candidate.use_count() == holders + 1 ? candidate : nullptr;
}

std::shared_ptr<engine::Mesh> DrillBuilder::MeshDrillsGenerate(
    std::vector<Vec3>& drawingLinePoints, std::span<const engine::Ref<engine::SceneObject>> drills,
    std::span<const engine::Ref<engine::SceneObject>> maskSpawn, engine::SceneObject& vehicle,
    Mounting mounting) {
    // Both steps rewrite the caller's points, even when the path then proves too short.
    NormalizeStroke(drawingLinePoints);
    PointDown(drawingLinePoints);
    // A tap or a press outside the panel gives no path to sweep; keep the current drills.
    if (drawingLinePoints.size() < 2) return nullptr;

    const std::array<SectionPoint, 9> section = DrillSection();
    MeshGeneratorLine2D generator;
    std::shared_ptr<engine::Mesh> mesh =
        generator.Generate(section, drawingLinePoints, ReusableDrillMesh(drills));

    for (const engine::Ref<engine::SceneObject>& drill : drills) {
        if (!drill) continue;
        auto* filter = drill->GetComponent<engine::MeshFilter>();
        if (!filter) continue;
        // `mesh` holds a reference of its own, so clearing the filter cannot free the mesh about
        // to be set.
        if (mounting == Mounting::ClearThenSet) filter->SetSharedMesh(nullptr);
        filter->SetSharedMesh(mesh);
    }

    // Each mask-spawn object with a mesh overwrites the same two sizes, so the last one decides.
    const engine::Mesh* sizing = nullptr;
    for (const engine::Ref<engine::SceneObject>& o : maskSpawn) {
        if (!o) continue;
        auto* filter = o->GetComponent<engine::MeshFilter>();
        if (filter && filter->sharedMesh()) sizing = filter->sharedMesh().get();
    }
    if (sizing) {
        const Vec3 size = sizing->bounds().size();
        const std::vector<engine::BoxCollider*> colliders = vehicle.GetComponents<engine::BoxCollider>();
        // Only the first two boxes are touched. Bounds of 0.3 by 0.5 give a box of 0.6 by 1.0,
        // with its depth kept.
        for (size_t i = 0; i < colliders.size() && i < 2; ++i) {
            engine::BoxCollider* box = colliders[i];
            box->SetSize(Vec3(2.0f * size.x, 2.0f * size.y, box->size().z));
        }
    }
    return mesh;
}
