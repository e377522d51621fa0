// Fuzzes the drill builder with strokes: any list of pointer positions (pixels) builds a
// drill mesh or nothing, never a crash, and the mesh is sound: finite positions and normals,
// every index inside the vertex list, and the vehicle's colliders sized finitely.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "game/GameTypes.h"
#include "game/vehicles/DrillBuilder.h"

namespace {

engine::Engine& TheEngine() {
    static std::unique_ptr<engine::Engine> e = [] {
        engine::Log::SetConsole(false);
        engine::EngineOptions o;
        o.settingsPath = ":memory:";
        o.seed = 1;
        auto eng = std::make_unique<engine::Engine>(o);
        RegisterGameTypes();
        return eng;
    }();
    return *e;
}

bool Finite(engine::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Engine& eng = TheEngine();
    // Each point is two 16-bit pixel coordinates (a screen and far beyond it), so repeated,
    // reversed, zig-zag and degenerate strokes all arise.
    std::vector<engine::Vec3> stroke;
    for (size_t i = 0; i + 4 <= size && stroke.size() < 4096; i += 4) {
        int16_t x, y;
        std::memcpy(&x, data + i, 2);
        std::memcpy(&y, data + i + 2, 2);
        stroke.emplace_back(static_cast<float>(x) / 8.0f, static_cast<float>(y) / 8.0f, 0.0f);
    }
    engine::Scene& scene = eng.scene();
    engine::SceneObject* vehicle = scene.CreateObject("Vehicle");
    vehicle->AddComponent<engine::BoxCollider>();
    vehicle->AddComponent<engine::BoxCollider>();
    engine::SceneObject* drill = scene.CreateObject("Drill", &vehicle->transform());
    drill->AddComponent<engine::MeshFilter>();
    std::vector<engine::Ref<engine::SceneObject>> drills{engine::Ref<engine::SceneObject>(drill)};
    auto mesh = DrillBuilder::MeshDrillsGenerate(
        stroke, drills, drills, *vehicle,
        size % 2 ? DrillBuilder::Mounting::Set : DrillBuilder::Mounting::ClearThenSet);
    if (mesh) {
        const auto& v = mesh->vertices();
        for (const auto& p : v)
            if (!Finite(p)) std::abort();
        for (const auto& n : mesh->normals())
            if (!Finite(n)) std::abort();
        for (int s = 0; s < mesh->subMeshCount(); ++s)
            for (uint32_t i : mesh->GetTriangles(s))
                if (i >= v.size()) std::abort();
        for (auto* box : vehicle->GetComponents<engine::BoxCollider>())
            if (!Finite(box->size())) std::abort();
    }
    scene.DestroyNow(vehicle);
    scene.EndOfFrame();
    return 0;
}
