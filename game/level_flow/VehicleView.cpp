/*
 * Works out where a vehicle shows on the screen and at what height it arrives. AnyVehicleOver
 * chains the rest: it takes the player and the bot, has ScreenRect project each one's renderers
 * through the main camera, and tests the result with Overlap. ArrivalEdge stands apart: it reads
 * colliders in world space and needs no camera. The only state kept between calls is ScreenRect's
 * scratch lists.
 */
#include "game/level_flow/VehicleView.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"

namespace vehicle_view {

std::optional<engine::Rect> ScreenRect(const engine::SceneObject& vehicle, const engine::Camera& camera) {
    // Lists kept from call to call: the HUD asks every frame, and a steady frame allocates nothing.
    thread_local std::vector<engine::Renderer*> shown;
    thread_local std::vector<engine::SpriteRenderer*> sprites;
    thread_local std::vector<engine::MeshRenderer*> meshes;
    // The lists still hold the last call's pointers, perhaps another vehicle's, so they are
    // emptied first.
    shown.clear();
    sprites.clear();
    meshes.clear();
    vehicle.GetComponentsInChildren(sprites);
    vehicle.GetComponentsInChildren(meshes);
    shown.insert(shown.end(), sprites.begin(), sprites.end());
    shown.insert(shown.end(), meshes.begin(), meshes.end());
    bool any = false;
    // Starts inside out, so the first projected corner sets both ends.
    engine::Vec2 mn(std::numeric_limits<float>::max()), mx(std::numeric_limits<float>::lowest());
    for (engine::Renderer* r : shown) {
        if (!r->isActiveAndEnabled()) continue;
        if (auto* m = dynamic_cast<engine::MeshRenderer*>(r))
            if (auto* f = m->sceneObject().GetComponent<engine::MeshFilter>(); !f || !f->sharedMesh())
                continue;
        engine::Bounds b = r->bounds();
        // The three bits of corner pick max or min on x, y and z: 5 is binary 101, so max x, min
        // y, max z. All eight are projected because a turned camera can make any of them the
        // outermost on the screen.
        for (int corner = 0; corner < 8; ++corner) {
            engine::Vec3 p(corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y,
                           corner & 4 ? b.max().z : b.min().z);
            engine::Vec3 s = camera.WorldToScreenPoint(p);
            mn = glm::min(mn, engine::Vec2(s.x, s.y));
            mx = glm::max(mx, engine::Vec2(s.x, s.y));
        }
        any = true;
    }
    if (!any) return std::nullopt;
    return engine::Rect::FromMinMax(mn, mx);
}

float ArrivalEdge(const engine::SceneObject& vehicle) {
    float edge = std::numeric_limits<float>::max();
    // Read in place (the race gauge asks every frame; a list of them would be allocated each time).
    for (const auto& c : vehicle.components())
        if (auto* box = dynamic_cast<const engine::BoxCollider*>(c.get());
            box && !box->destroyed() && box->enabled())
            edge = std::min(edge, box->bounds().max().y);
    // The largest float still standing means no enabled box was met.
    return edge == std::numeric_limits<float>::max() ? vehicle.transform().position().y : edge;
}

bool AnyVehicleOver(const engine::Rect& screen) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    engine::SceneObject* vehicles[2] = {nullptr, nullptr};
    if (PlayerController* p = PlayerController::Instance()) vehicles[0] = &p->sceneObject();
    if (BotController* b = BotController::Instance()) vehicles[1] = &b->sceneObject();
    for (engine::SceneObject* v : vehicles)
        if (v && v->activeInHierarchy())
            if (auto r = ScreenRect(*v, *cam); r && Overlap(*r, screen)) return true;
    return false;
}

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    // Strict comparisons: a rectangle ending at x 100 and one starting there do not overlap.
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

}  // namespace vehicle_view
