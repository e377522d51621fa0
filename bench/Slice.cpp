// Slicing an obstacle: the whole break (cuts, caps, piece meshes and objects) on the
// 12-triangle cube and a 1,280-triangle sphere, and single cuts, in triangles per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameTypes.h"
#include "game/obstacles/ColorObstacle.h"
#include "game/obstacles/SliceMeshes.h"

namespace {

using PartMesh = ColorObstacle::PartMesh;
constexpr uint64_t kSeed = 1234;

engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.settingsPath = ":memory:";
    o.seed = kSeed;
    return o;
}

// Triangles that the cuts of one default break go through (every piece of every pass is
// scanned once per plane), replayed with the same draws as DestroyMesh.
int64_t TrianglesCutPerBreak(ColorObstacle& co, const engine::Mesh& mesh) {
    // Rewinds the streams and then uses up draws, so a caller that wants the same break afterwards
    // has to call InitState again, as BreakObstacle does.
    engine::Random::InitState(kSeed);
    std::vector<PartMesh> parts{slice_test::PieceOf(mesh)};
    int64_t total = 0;
    // Both halves of each part go on to the next pass, so the number of parts doubles: with three
    // passes 1, 2 and then 4 parts are counted, and 8 are left uncounted at the end.
    for (int pass = 0; pass < co.GetCutCascades(); ++pass) {
        std::vector<PartMesh> next;
        for (const PartMesh& part : parts) {
            // Three indices make a triangle, so the cube's 36 indices count as 12. A part counts
            // once for its plane, although two GenerateMesh calls go through it below.
            for (const auto& list : part.Triangles()) total += static_cast<int64_t>(list.size() / 3);
            engine::Bounds box = part.Bounds();
            // Widens the range for the plane's point beyond the part's box, which also gives a
            // flat part a range of some width on its thin axis.
            box.extents += engine::Vec3(0.25f);
            engine::RandomStream& rng = engine::Random::Stream("shatter");  // DestroyMesh's stream
            // The draws must stay in this order, normal first and then x, y and z. They share one
            // stream, so swapping or adding a draw changes this plane and those after it, and the
            // count no longer matches the break.
            const engine::Vec3 n = rng.onUnitSphere();
            const float x = rng.Range(box.min().x, box.max().x);
            const float y = rng.Range(box.min().y, box.max().y);
            const float z = rng.Range(box.min().z, box.max().z);
            const Plane plane(n, {x, y, z});
            next.push_back(co.GenerateMesh(part, plane, true));
            next.push_back(co.GenerateMesh(part, plane, false));
        }
        parts = std::move(next);
    }
    return total;
}

// An obstacle with `mesh` and one material, ready to break.
ColorObstacle* MakeObstacle(engine::Scene& scene, const std::shared_ptr<engine::Mesh>& mesh,
                            const std::shared_ptr<engine::Material>& material) {
    engine::SceneObject* obstacle = scene.CreateObject("Obstacle");
    obstacle->transform().SetPosition({1, -20, 0});
    obstacle->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    obstacle->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    // Added last, so that the mesh filter and the renderer are already on the object when the
    // obstacle component arrives.
    return obstacle->AddComponent<ColorObstacle>();
}

// Times DestroyMesh alone. Each iteration needs a new obstacle, because the break uses it up, so
// building it and emptying the scene happen while the timer is paused. The mesh and the material
// are shared by the iterations.
void BreakObstacle(benchmark::State& state, const std::shared_ptr<engine::Mesh>& mesh) {
    engine::Log::SetConsole(false);
    RegisterGameTypes();
    engine::Engine eng(Options());
    engine::Scene& scene = eng.scene();
    auto material = std::make_shared<engine::Material>();
    mesh->RecalculateBounds();

    // Zero means not counted yet. One replay is enough, since each iteration breaks the same mesh
    // from the same seed.
    int64_t trianglesCut = 0;
    size_t pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* co = MakeObstacle(scene, mesh, material);
        if (trianglesCut == 0) trianglesCut = TrianglesCutPerBreak(*co, *mesh);
        // Must come after the replay, which has moved the stream on. Without it the first break
        // would use other planes than the later ones.
        engine::Random::InitState(kSeed);
        state.ResumeTiming();

        co->DestroyMesh();

        state.PauseTiming();
        // Read before the clean-up. The obstacle is still in the scene's list and is taken off: 9
        // objects mean 8 pieces.
        pieces = scene.objects().size() - 1;
        for (engine::SceneObject* o : scene.RootObjects()) scene.DestroyNow(o);
        eng.Frame(0.0f);  // frees what was destroyed
        state.ResumeTiming();
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    // This flag multiplies the count of one iteration by the number of iterations and divides by
    // the measured time.
    state.counters["triangles_cut/s"] =
        benchmark::Counter(static_cast<double>(trianglesCut), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DestroyMesh_Cube(benchmark::State& state) {
    BreakObstacle(state, slice_test::MakeCube());
}
void BM_DestroyMesh_Sphere1280(benchmark::State& state) {
    // Each subdivision splits a triangle into four, so level 3 gives 20 * 4 * 4 * 4 = 1,280
    // triangles.
    BreakObstacle(state, slice_test::MakeIcosphere(3));
}

// The break over 50 seeds: the median and the worst seed's time (each seed's best of three
// runs, so that a stray interruption does not count as the seed's cost), in milliseconds,
// and the output's size: triangles of all pieces of a break, on average over the seeds.
void BreakOverSeeds(benchmark::State& state, const std::shared_ptr<engine::Mesh>& mesh) {
    engine::Log::SetConsole(false);
    RegisterGameTypes();
    engine::Engine eng(Options());
    engine::Scene& scene = eng.scene();
    auto material = std::make_shared<engine::Material>();
    mesh->RecalculateBounds();
    constexpr int kSeeds = 50;
    // A start value far above any real time, so the first run of each seed replaces it.
    std::vector<double> best(kSeeds, 1e30);
    // The first two are reset for every run and end up describing the last one; triangles keeps
    // adding up over the seeds and iterations.
    size_t pieces = 0, vertices = 0, triangles = 0;
    for (auto _ : state) {
        for (int seed = 0; seed < kSeeds; ++seed) {
            for (int rep = 0; rep < 3; ++rep) {
                auto* co = MakeObstacle(scene, mesh, material);
                engine::SceneObject* obstacle = &co->sceneObject();
                // Reseeded for each repetition, so the three runs of a seed make the same break
                // and their times can be compared. The seeds go from 1000 to 1049.
                engine::Random::InitState(1000 + static_cast<uint64_t>(seed));
                // The clock is read by hand around the break, because the benchmark's own time
                // also covers building obstacles and emptying the scene.
                auto t0 = std::chrono::steady_clock::now();
                co->DestroyMesh();
                double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                best[seed] = std::min(best[seed], ms);
                pieces = 0;
                vertices = 0;
                for (auto& o : scene.objects())
                    if (auto* f = o->GetComponent<engine::MeshFilter>();
                        f && o.get() != obstacle && f->sharedMesh()) {
                        ++pieces;
                        vertices += f->sharedMesh()->vertices().size();
                        // Counted in the first repetition only. The other two produce the same
                        // pieces and would triple the average.
                        if (rep == 0)
                            for (int i = 0; i < f->sharedMesh()->subMeshCount(); ++i)
                                triangles += f->sharedMesh()->GetTriangles(i).size() / 3;
                    }
                for (engine::SceneObject* o : scene.RootObjects()) scene.DestroyNow(o);
                eng.Frame(0.0f);
            }
        }
    }
    std::vector<double> sorted = best;
    std::sort(sorted.begin(), sorted.end());
    // With 50 sorted times the median is the mean of the two middle ones, at indices 24 and 25.
    state.counters["median_ms"] = (sorted[kSeeds / 2 - 1] + sorted[kSeeds / 2]) / 2;
    state.counters["worst_ms"] = sorted.back();
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["vertices_last_seed"] = static_cast<double>(vertices);
    state.counters["triangles_per_break"] =
        static_cast<double>(triangles) /
        (static_cast<double>(kSeeds) * static_cast<double>(state.iterations()));
}

void BM_DestroyMesh_Cube_50Seeds(benchmark::State& state) {
    BreakOverSeeds(state, slice_test::MakeCube());
}
void BM_DestroyMesh_Sphere1280_50Seeds(benchmark::State& state) {
    BreakOverSeeds(state, slice_test::MakeIcosphere(3));
}

// One plane through the middle of the sphere, both halves.
void BM_GenerateMesh_Sphere1280(benchmark::State& state) {
    engine::Log::SetConsole(false);
    RegisterGameTypes();
    engine::Engine eng(Options());
    engine::SceneObject* holder = eng.scene().CreateObject("Holder");
    // Only needed to call GenerateMesh on. It gets no mesh or renderer, since the geometry comes
    // in through the PartMesh.
    auto* co = holder->AddComponent<ColorObstacle>();
    auto mesh = slice_test::MakeIcosphere(3);
    mesh->RecalculateBounds();
    const PartMesh whole = slice_test::PieceOf(*mesh);
    const Plane plane(engine::Vec3(0.3f, 0.8f, -0.5f), engine::Vec3(0.05f, 0.0f, 0.1f));
    for (auto _ : state) {
        PartMesh front = co->GenerateMesh(whole, plane, true);
        PartMesh back = co->GenerateMesh(whole, plane, false);
        benchmark::DoNotOptimize(front.Vertices().data());
        benchmark::DoNotOptimize(back.Vertices().data());
    }
    // An iteration counts the sphere once although both calls go through it, so this is the rate
    // for a full cut into two halves.
    state.counters["triangles_cut/s"] =
        benchmark::Counter(1280.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_DestroyMesh_Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DestroyMesh_Sphere1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateMesh_Sphere1280)->Unit(benchmark::kMicrosecond);
// One iteration already holds 50 seeds times 3 repetitions, that is 150 breaks.
BENCHMARK(BM_DestroyMesh_Cube_50Seeds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DestroyMesh_Sphere1280_50Seeds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
