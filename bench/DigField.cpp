// The whole frame of a dig field like the levels': 24 columns of cells 0.25 apart, two trigger
// vehicles sinking at 1 unit a second, the cells recycled by MaskManager, contacts dispatched
// (each touched cell switched to dug), one 50 Hz physics step per frame, no drawing. Also the
// pool's set-up at 1,000 and 8,000 cells. Heap allocations per steady frame are counted at malloc
// (Bullet's and the standard library's included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "MallocCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registration.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteMask.h"
#include "game/GameTypes.h"
#include "game/level_flow/CameraController.h"
#include "game/terrain/MaskManager.h"

namespace {

using namespace engine;

// Switches every "ground" cell it touches to dug, as the vehicles do.
class Digger : public Component {
public:
    void OnContactBegin(Collider& other) override {
        if (other.sceneObject().tag() != "ground") return;
        if (auto* mask = other.sceneObject().GetComponent<SpriteMask>()) mask->SetEnabled(true);
    }
};

struct DigField {
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
    MaskManager* manager = nullptr;
    Transform* vehicles[2] = {nullptr, nullptr};

    explicit DigField(int cells, bool start = true) {
        RegisterGameTypes();
        TypeRegistry::Instance().Register<Digger, Component>("Bench.Digger");
        Log::SetConsole(false);
        EngineOptions o;
        o.settingsPath = ":memory:";
        o.seed = 1;
        engine = std::make_unique<Engine>(o);
        Scene& s = engine->scene();
        SceneObject* c = s.CreateObject("Main Camera");
        c->transform().SetPosition(Vec3(0, -3.2f, -10));
        camera = c->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(6);
        c->AddComponent<CameraController>();
        SceneObject* pool = s.CreateObject("Cells");
        for (int i = 0; i < cells; ++i) {
            SceneObject* cell = s.CreateObject("Cell", &pool->transform());
            cell->SetTag("ground");
            cell->transform().SetLocalPosition(
                Vec3(-2.875f + 0.25f * float(i % 24), -0.6f - 0.25f * float(i / 24), 0));
            cell->AddComponent<SpriteMask>()->SetEnabled(false);
            cell->AddComponent<BoxCollider>()->SetSize(Vec3(0.25f, 0.25f, 1));
        }
        for (int v = 0; v < 2; ++v) {
            SceneObject* car = s.CreateObject(v ? "Bot" : "Player");
            car->SetTag(v ? "Bot" : "Player");
            car->transform().SetPosition(Vec3(v ? 1.5f : -1.5f, 0, 0));
            auto* box = car->AddComponent<BoxCollider>();
            box->SetIsTrigger(true);
            box->SetSize(Vec3(1.0f, 0.6f, 1));
            car->AddComponent<Rigidbody>()->SetIsKinematic(true);
            car->AddComponent<Digger>();
            vehicles[v] = &car->transform();
        }
        if (start) {
            manager = pool->AddComponent<MaskManager>();
            engine->Frame(0.02f);  // set-up
        } else {
            manager = pool->AddComponent<MaskManager>();
        }
    }

    // One frame at 50 Hz: the vehicles sink 0.02, the view follows, one physics step.
    void Frame() {
        for (Transform* t : vehicles) {
            Vec3 p = t->position();
            t->SetPosition(Vec3(p.x, p.y - 0.02f, p.z));
        }
        Vec3 c = camera->transform().position();
        camera->transform().SetPosition(Vec3(c.x, vehicles[0]->position().y - 3.2f, c.z));
        engine->Frame(0.02f);
    }
};

void BM_DigFieldFrame(benchmark::State& state) {
    DigField field(static_cast<int>(state.range(0)));
    // Warm up past the first recycles so every buffer has its steady size.
    for (int i = 0; i < 2000; ++i) field.Frame();
    long long frames = 0;
    const long long before = bench::MallocCount();
    bench::TraceAllocations(true);
    for (auto _ : state) {
        field.Frame();
        ++frames;
    }
    bench::TraceAllocations(false);
    state.counters["allocs/frame"] = double(bench::MallocCount() - before) / double(frames ? frames : 1);
    state.counters["cells"] = double(state.range(0));
    state.counters["depth"] = -field.vehicles[0]->position().y;
}
BENCHMARK(BM_DigFieldFrame)->Arg(500)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// The pool's set-up alone (MaskManager::OnStart, including the pool's ignores), each time on a
// fresh field.
void BM_DigFieldPoolSetUp(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto field = std::make_unique<DigField>(static_cast<int>(state.range(0)), false);
        state.ResumeTiming();
        field->manager->OnStart();
        benchmark::DoNotOptimize(field->manager->MYPos());
        state.PauseTiming();
        field.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DigFieldPoolSetUp)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
