// Drill rebuild: normalise a stroke, sweep the drill section, mount the mesh on every
// drill and resize the vehicle's colliders; and the cost of merely copying its output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "game/GameTypes.h"
#include "game/mesh/MeshGeneratorLine2D.h"
#include "game/vehicles/BotStrokes.h"
#include "game/vehicles/DrillBuilder.h"

using engine::Vec3;

namespace {

// A headless engine with one vehicle: four drills, two mask-spawn objects, two colliders.
struct Rig {
    Rig() {
        engine::Log::SetConsole(false);
        RegisterGameTypes();
        engine::EngineOptions o;
        // Settings go to a file in the temp folder, so a benchmark run does not use the player's
        // own settings path.
        o.settingsPath = (std::filesystem::temp_directory_path() / "deepline-bench-drill.json").string();
        o.seed = 1;
        eng = std::make_unique<engine::Engine>(o);
        engine::Scene& scene = eng->scene();
        vehicle = scene.CreateObject("Vehicle");
        // Each drill starts with a mesh filter and no mesh; the rebuild mounts one there. The list
        // keeps a Ref to each drill, which is how the builder is handed them.
        for (int i = 0; i < 4; ++i) {
            engine::SceneObject* d = scene.CreateObject("Drill", &vehicle->transform());
            d->AddComponent<engine::MeshFilter>();
            drills.emplace_back(d);
        }
        for (int i = 0; i < 2; ++i) {
            engine::SceneObject* m = scene.CreateObject("MaskSpawn", &vehicle->transform());
            // Each mask-spawn object has its own two-point mesh: opposite corners at -0.5 and 0.5
            // on each axis, with no triangles. That gives it an extent of one unit per axis before
            // the first rebuild.
            auto mesh = std::make_shared<engine::Mesh>();
            mesh->SetVertices({Vec3(-0.5f), Vec3(0.5f)});
            m->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
            maskSpawn.emplace_back(m);
        }
        vehicle->AddComponent<engine::BoxCollider>();
        vehicle->AddComponent<engine::BoxCollider>();
    }
    // Declared first, so destroyed last: the Refs below are gone before the engine and its scene
    // are. The raw vehicle pointer is good only while this engine lives.
    std::unique_ptr<engine::Engine> eng;
    engine::SceneObject* vehicle = nullptr;
    std::vector<engine::Ref<engine::SceneObject>> drills, maskSpawn;
};

// A wavy stroke in panel pixels, heading down the panel.
std::vector<Vec3> LongStroke(size_t n) {
    // Sized up front and filled by index. x swings between 340 and 740, one wave taking about 314
    // points, while y falls 0.8 a point: for 2,048 points it runs from 1800 down to 162.4.
    std::vector<Vec3> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = Vec3(540.0f + 200.0f * std::sin(0.02f * i), 1800.0f - 0.8f * i, 0.0f);
    return s;
}

// Shared body of the rebuild benchmarks. One rig serves the whole run, so passes after the first
// rebuild a vehicle that already carries drill meshes, and building the scene is not timed.
void Rebuild(benchmark::State& state, const std::vector<Vec3>& stroke) {
    Rig rig;
    std::vector<Vec3> copy;
    // Reserved once, so refilling the list in the loop copies points without allocating.
    copy.reserve(stroke.size());
    size_t vertices = 0;
    for (auto _ : state) {
        copy.assign(stroke.begin(), stroke.end());  // the caller's fresh list, rewritten in place
        auto mesh = DrillBuilder::MeshDrillsGenerate(copy, rig.drills, rig.maskSpawn, *rig.vehicle,
                                                     DrillBuilder::Mounting::ClearThenSet);
        // The stroke is the same in each pass, so the last count stands for them all.
        vertices = mesh->vertexCount();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_DrillRebuild_BotStroke0(benchmark::State& state) {
    // The braces pick the vector's iterator-range constructor; the temporary lives until Rebuild
    // returns, so passing it by reference is fine.
    Rebuild(state, {BotStrokes::kStroke0.begin(), BotStrokes::kStroke0.end()});
}
BENCHMARK(BM_DrillRebuild_BotStroke0)->Unit(benchmark::kMicrosecond);

void BM_DrillRebuild_2048Points(benchmark::State& state) {
    Rebuild(state, LongStroke(2048));
}
BENCHMARK(BM_DrillRebuild_2048Points)->Unit(benchmark::kMicrosecond);

// The sweep alone, for the same path.
void BM_Extrude_2048Points(benchmark::State& state) {
    std::vector<Vec3> path = LongStroke(2048);
    // Normalised once, before the loop, because it rewrites the path in place; the section is also
    // made ahead, leaving only the sweep in the timing.
    DrillBuilder::NormalizeStroke(path);
    const auto section = DrillBuilder::DrillSection();
    for (auto _ : state) {
        // A new generator per pass, so nothing it may hold carries over from the pass before.
        MeshGeneratorLine2D generator;
        auto mesh = generator.Generate(section, path);
        benchmark::DoNotOptimize(mesh.get());
    }
}
BENCHMARK(BM_Extrude_2048Points)->Unit(benchmark::kMicrosecond);

// The floor: allocating and copying the bytes of the 2,048-point drill mesh into a new mesh.
void BM_CopyOutputBytes_2048Points(benchmark::State& state) {
    std::vector<Vec3> path = LongStroke(2048);
    DrillBuilder::NormalizeStroke(path);
    MeshGeneratorLine2D generator;
    // Generated once outside the loop; the passes below only read from it.
    const auto source = generator.Generate(DrillBuilder::DrillSection(), path);
    size_t bytes = 0;
    for (auto _ : state) {
        // The mesh is dropped at the end of each pass, so freeing its storage is timed along with
        // allocating it.
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->SetVertices(source->vertices());
        mesh->SetTriangles(source->GetTriangles());
        mesh->SetNormals(source->normals());
        benchmark::DoNotOptimize(mesh.get());
        // One position and one normal per vertex, plus a 32-bit value per triangle index: 100
        // vertices and 300 indices make 200 Vec3s and 1,200 bytes.
        bytes = 2 * source->vertexCount() * sizeof(Vec3) + source->GetTriangles().size() * sizeof(uint32_t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CopyOutputBytes_2048Points)->Unit(benchmark::kMicrosecond);

// The same bytes copied into one mesh whose storage is reused, as a rebuild in place does.
void BM_CopyOutputBytesInPlace_2048Points(benchmark::State& state) {
    std::vector<Vec3> path = LongStroke(2048);
    DrillBuilder::NormalizeStroke(path);
    MeshGeneratorLine2D generator;
    const auto source = generator.Generate(DrillBuilder::DrillSection(), path);
    // Lives across the passes, unlike the mesh made afresh in the benchmark above, so its storage
    // can be kept from one pass to the next.
    engine::Mesh mesh;
    size_t bytes = 0;
    for (auto _ : state) {
        // The callback receives vertices, then normals, then triangles. The first two have the
        // same type, so swapping them would still compile and fill the wrong lists.
        mesh.Rebuild([&](std::vector<Vec3>& v, std::vector<Vec3>& n, std::vector<uint32_t>& t) {
            v.assign(source->vertices().begin(), source->vertices().end());
            t.assign(source->GetTriangles().begin(), source->GetTriangles().end());
            n.assign(source->normals().begin(), source->normals().end());
        });
        benchmark::DoNotOptimize(&mesh);
        bytes = 2 * source->vertexCount() * sizeof(Vec3) + source->GetTriangles().size() * sizeof(uint32_t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CopyOutputBytesInPlace_2048Points)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
