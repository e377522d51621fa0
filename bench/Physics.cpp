// Physics hot paths: trigger detection against a large static ground field, ignoring every
// pair of a cell pool, and stepping free rigid bodies.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace engine;

struct BenchEngine {
    std::unique_ptr<Engine> engine;
    BenchEngine() {
        Log::SetConsole(false);
        EngineOptions o;
        auto dir = std::filesystem::temp_directory_path() / "deepline_bench_physics";
        std::filesystem::create_directories(dir);
        o.settingsPath = (dir / "settings.json").string();
        o.assetsDir = dir.string();
        o.seed = 1;
        engine = std::make_unique<Engine>(o);
    }
    Scene& scene() { return engine->scene(); }
};

// A ground field of `cells` static boxes, 20 columns wide, 0.5 apart.
std::vector<BoxCollider*> MakeGround(Scene& s, int cells) {
    std::vector<BoxCollider*> out;
    out.reserve(cells);
    for (int i = 0; i < cells; ++i) {
        SceneObject* o = s.CreateObject("Mask");
        o->SetTag("ground");
        o->transform().SetPosition(Vec3(float(i % 20) * 0.5f, -float(i / 20) * 0.5f, 0));
        auto* c = o->AddComponent<BoxCollider>();
        c->SetSize(Vec3(0.5f, 0.5f, 1.0f));
        out.push_back(c);
    }
    return out;
}

class CountContacts : public Component {
public:
    int64_t* counter = nullptr;
    void OnContactStay(Collider&) override { ++*counter; }
};

// Two vehicle-like trigger volumes (kinematic bodies moved by their transform) sinking
// through the field, one physics step per iteration.
void BM_TriggersCrossingStaticCells(benchmark::State& state) {
    BenchEngine be;
    Scene& s = be.scene();
    const int cells = static_cast<int>(state.range(0));
    MakeGround(s, cells);
    const float depth = float(cells / 20) * 0.5f;
    int64_t contacts = 0;
    std::vector<Transform*> vehicles;
    for (int v = 0; v < 2; ++v) {
        SceneObject* o = s.CreateObject(v == 0 ? "Player" : "Bot");
        o->transform().SetPosition(Vec3(2.0f + 5.0f * float(v), 0.5f, 0));
        o->AddComponent<Rigidbody>()->SetIsKinematic(true);
        for (int k = 0; k < 2; ++k) {
            auto* c = o->AddComponent<BoxCollider>();
            c->SetIsTrigger(true);
            c->SetSize(Vec3(1.2f, 0.8f, 1.0f));
        }
        o->AddComponent<CountContacts>()->counter = &contacts;
        vehicles.push_back(&o->transform());
    }
    PhysicsWorld& world = s.System<PhysicsWorld>();
    // The first steps (a level just loaded) are measured on their own below.
    for (int i = 0; i < 300; ++i) world.PhysicsStep(Engine::kFixedDeltaTime);
    int64_t steps = 0;
    for (auto _ : state) {
        for (Transform* t : vehicles) {
            Vec3 p = t->position();
            p.y -= 0.02f;
            if (p.y < -depth) p.y = 0.5f;
            t->SetPosition(p);
        }
        s.RunPhysicsStep(Engine::kFixedDeltaTime);
        ++steps;
    }
    state.counters["cells"] = cells;
    state.counters["stays_per_step"] = double(contacts) / double(std::max<int64_t>(steps, 1));
}
BENCHMARK(BM_TriggersCrossingStaticCells)->Arg(2000)->Arg(8000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A level loading: building the ground field and its first 100 steps, while the
// broadphase settles the new cells.
void BM_FirstStepsAfterLoad(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto be = std::make_unique<BenchEngine>();
        state.ResumeTiming();
        MakeGround(be->scene(), cells);
        state.PauseTiming();
        SceneObject* o = be->scene().CreateObject("Player");
        o->AddComponent<Rigidbody>()->SetIsKinematic(true);
        o->AddComponent<BoxCollider>()->SetIsTrigger(true);
        PhysicsWorld& world = be->scene().System<PhysicsWorld>();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            o->transform().Translate(Vec3(0, -0.02f, 0), Space::World);
            world.PhysicsStep(Engine::kFixedDeltaTime);
        }
        state.PauseTiming();
        be.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstStepsAfterLoad)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every ordered pair (i, j) of a pool of 1,000 colliders, each with itself too.
void BM_IgnoreEveryPairOfPool(benchmark::State& state) {
    const int n = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        auto be = std::make_unique<BenchEngine>();
        std::vector<BoxCollider*> pool = MakeGround(be->scene(), n);
        state.ResumeTiming();
        for (BoxCollider* a : pool)
            for (BoxCollider* b : pool) Physics::IgnoreCollision(a, b);
        state.PauseTiming();
        benchmark::DoNotOptimize(be->scene().System<PhysicsWorld>().ignoredPairCount());
        be.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_IgnoreEveryPairOfPool)->Unit(benchmark::kMillisecond)->Iterations(5);

// Slice pieces: rigid bodies without colliders, each pushed once, falling freely.
void BM_FreeRigidBodiesStep(benchmark::State& state) {
    BenchEngine be;
    Scene& s = be.scene();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        SceneObject* o = s.CreateObject("SceneObject");
        o->SetLayer(Layers::kWall);
        o->transform().SetPosition(Vec3(float(i % 8), float(i / 8), 0));
        auto* rb = o->AddComponent<Rigidbody>();
        rb->AddForceAtPosition(Vec3(float(i % 3) * 100.0f, 500.0f, 0), Vec3(0.5f, float(i / 8), 0));
    }
    for (auto _ : state) s.RunPhysicsStep(Engine::kFixedDeltaTime);
    state.counters["bodies"] = n;
}
BENCHMARK(BM_FreeRigidBodiesStep)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
