#pragma once
// Turns a stroke into a vehicle's drill mesh: the stroke is normalised in place into
// a path from the origin, the drill section is swept along it, the one mesh is
// mounted on every drill, and the vehicle's first two box colliders are resized from
// the mesh bounds of its mask-spawn objects. Both vehicles' MeshDrillsGenerate run this.
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "game/mesh/SectionPoint.h"

class DrillBuilder {
public:
    DrillBuilder() = delete;

    // Pixels per path unit along x and along y.
    static constexpr float kStrokeScaleX = 320.0f;
    static constexpr float kStrokeScaleY = 200.0f;

    // How a drill receives the new mesh: the player's vehicle sets it; the bot's first
    // clears the drill's mesh, then sets it.
    enum class Mounting { Set, ClearThenSet };

    // Rewrites every point k as ((x_k - x0) / 320, (y_k - y0) / 200, 0), with (x0, y0) the
    // first point as it was before the call.
    static void NormalizeStroke(std::vector<engine::Vec3>& points);

    // A path that reaches further above its start than below it (a stroke drawn upward) is
    // mirrored top to bottom, so the drill points down into the ground as the player means it
    // rather than up through the vehicle. Other paths are left as they are.
    static void PointDown(std::vector<engine::Vec3>& path);

    // The nine-point drill section: a flattened octagon 0.2 wide and 0.12 high, walked from
    // the top-left corner clockwise, its last point repeating the first.
    static std::array<SectionPoint, 9> DrillSection();

    // The drills' current mesh when it may be rebuilt in place: a mesh this vehicle's drills
    // hold and nothing else does (not a loaded asset, not a template's, not another vehicle's,
    // not a previous result a caller kept). Null when a new mesh is needed.
    static std::shared_ptr<engine::Mesh> ReusableDrillMesh(
        std::span<const engine::Ref<engine::SceneObject>> drills);

    // The whole rebuild (normalise, point down, sweep, mount, size). Returns the mounted mesh, or null when
    // the stroke has fewer than two points: then the list is still normalised but the drills and colliders
    // stay as they were. Drills or mask-spawn objects that are gone or lack a mesh filter are skipped; the
    // colliders are sized from the last mask-spawn object whose filter holds a mesh, keeping
    // their z size.
    //
    // A rebuild rewrites the drills' mesh in place when only they hold it (see
    // ReusableDrillMesh), so a race of strokes reuses one mesh's storage; a mesh anyone else
    // holds keeps its shape and the drills get a new one.
    static std::shared_ptr<engine::Mesh> MeshDrillsGenerate(
        std::vector<engine::Vec3>& drawingLinePoints,
        std::span<const engine::Ref<engine::SceneObject>> drills,
        std::span<const engine::Ref<engine::SceneObject>> maskSpawn, engine::SceneObject& vehicle,
        Mounting mounting);
};
