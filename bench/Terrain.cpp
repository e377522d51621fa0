// Dig-mask pool: recycling cost per frame for a level's pool and for 2,000 masks, and the pool's
// set-up (ignoring every ordered pair of its colliders) for a level's pool.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteMask.h"
#include "game/GameTypes.h"
#include "game/level_flow/CameraController.h"
#include "game/terrain/MaskManager.h"

namespace {

using namespace engine;

// The project's assets, next to this file's folder.
std::string SourceAssets() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string();
}

struct BenchEngine {
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
    BenchEngine() {
        RegisterGameTypes();
        Log::SetConsole(false);
        EngineOptions o;
        auto dir = std::filesystem::temp_directory_path() / "deepline_bench_terrain";
        std::filesystem::create_directories(dir);
        o.settingsPath = (dir / "settings.json").string();
        o.assetsDir = SourceAssets();
        o.seed = 1;
        engine = std::make_unique<Engine>(o);
        AddCamera();
    }
    Scene& scene() { return engine->scene(); }
    // The game's view: orthographic, 12 units tall, 3.2 below a vehicle starting at y 0.
    void AddCamera() {
        SceneObject* c = scene().CreateObject("Main Camera");
        c->transform().SetPosition(Vec3(0, -3.2f, -10));
        camera = c->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(6);
        c->AddComponent<CameraController>();
    }
    // Level `n`'s template; returns its pool's manager (not started).
    MaskManager* AddLevel(int n) {
        auto t = engine->assets().LoadTemplateOrThrow("Prefabs/Levels/Level" + std::to_string(n));
        Instantiate(*t, Vec3(0.0f), Quat(1, 0, 0, 0));
        return scene().FindComponent<MaskManager>();
    }
    // A pool of `cells` masks, 20 columns 0.4 apart, top row at y -0.6.
    MaskManager* AddGrid(int cells) {
        SceneObject* pool = scene().CreateObject("Cells");
        for (int i = 0; i < cells; ++i) {
            SceneObject* o = scene().CreateObject("Cell", &pool->transform());
            o->SetTag("ground");
            o->transform().SetLocalPosition(
                Vec3(-3.8f + 0.4f * float(i % 20), -0.6f - 0.4f * float(i / 20), 0));
            o->AddComponent<SpriteMask>()->SetEnabled(false);
            o->AddComponent<BoxCollider>()->SetSize(Vec3(0.4f, 0.4f, 1));
        }
        return pool->AddComponent<MaskManager>();
    }
};

// One frame of recycling while the view follows a vehicle sinking at 1 unit a second at 50 frames a
// second: most frames only test every mask; every 20th frame one row moves down.
void RecycleFrames(benchmark::State& state, BenchEngine& b, MaskManager* m) {
    b.engine->Frame(0.02f);  // the pool is set up
    Transform& cam = b.camera->transform();
    int64_t frames = 0;
    for (auto _ : state) {
        Vec3 p = cam.position();
        cam.SetPosition(Vec3(p.x, p.y - 0.02f, p.z));
        m->OnUpdate();
        ++frames;
    }
    state.counters["masks"] = static_cast<double>(m->maskObjects().size());
    state.counters["depth"] = -cam.position().y;
    state.SetItemsProcessed(frames * static_cast<int64_t>(m->maskObjects().size()));
}

void BM_RecycleLevelPool(benchmark::State& state) {
    BenchEngine b;
    RecycleFrames(state, b, b.AddLevel(2));
}
BENCHMARK(BM_RecycleLevelPool);

void BM_Recycle2000Masks(benchmark::State& state) {
    BenchEngine b;
    RecycleFrames(state, b, b.AddGrid(2000));
}
BENCHMARK(BM_Recycle2000Masks);

// Pool set-up (OnStart: camera, the list of masks, every ordered pair ignored, the pool height) for
// the level's pool, each time on a freshly built level.
void BM_PoolSetUpLevelPool(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<BenchEngine>();
        MaskManager* m = b->AddLevel(0);
        state.ResumeTiming();
        m->OnStart();
        benchmark::DoNotOptimize(m->MYPos());
        state.PauseTiming();
        state.counters["masks"] = static_cast<double>(m->maskObjects().size());
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PoolSetUpLevelPool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
