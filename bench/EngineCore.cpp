// Hot paths of the engine core: template instantiation, the update dispatch, Ref reads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registration.h"

namespace {

namespace fs = std::filesystem;

// Three cell components of the usual weight: a few values and a reference each.
class CellShape : public engine::Component {
public:
    // The names given here are the keys used under "fields" in GridTemplate's JSON, so the two
    // must change together. The grid sets size and owner and leaves offset out.
    static void Describe(engine::TypeBuilder<CellShape>& t) {
        t.Field("size", &CellShape::m_size);
        t.Field("offset", &CellShape::m_offset);
        t.Field("owner", &CellShape::m_owner);
    }

private:
    float m_size = 1;
    engine::Vec3 m_offset{0.0f};
    engine::Ref<engine::SceneObject> m_owner;
};

class CellState : public engine::Component {
public:
    // Only shape is set by the grid; dug and hits are left out of its JSON.
    static void Describe(engine::TypeBuilder<CellState>& t) {
        t.Field("dug", &CellState::m_dug);
        t.Field("hits", &CellState::m_hits);
        t.Field("shape", &CellState::m_shape);
    }

private:
    bool m_dug = false;
    int m_hits = 0;
    engine::Ref<CellShape> m_shape;
};

class CellLook : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<CellLook>& t) {
        t.Field("color", &CellLook::m_color);
        t.Field("sprite", &CellLook::m_sprite);
    }

private:
    engine::Color m_color;
    std::string m_sprite = "Sprites/Cell";
};

// Does next to nothing per update, so the frame benchmarks measure the engine's dispatch rather
// than the component's own work.
class Ticker : public engine::Component {
public:
    void OnUpdate() override { ++m_ticks; }
    static void Describe(engine::TypeBuilder<Ticker>&) {}
    int ticks() const { return m_ticks; }

private:
    int m_ticks = 0;
};

// These names must match the "type" strings in GridTemplate. The registry is one shared instance
// and each BenchEngine calls this, so the same names are registered again whenever another
// benchmark sets up.
void RegisterBenchTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<CellShape, engine::Component>("BenchCellShape");
    r.Register<CellState, engine::Component>("BenchCellState");
    r.Register<CellLook, engine::Component>("BenchCellLook");
    r.Register<Ticker, engine::Component>("BenchTicker");
}

struct BenchEngine {
    fs::path dir;
    std::unique_ptr<engine::Engine> engine;
    BenchEngine() {
        engine::Log::SetConsole(false);
        // The random suffix keeps runs at the same time out of each other's folder, which the
        // destructor deletes whole.
        dir = fs::temp_directory_path() / ("deepline-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        engine::EngineOptions o;
        o.assetsDir = dir.string();
        o.settingsPath = ":memory:";
        o.seed = 1;
        engine = std::make_unique<engine::Engine>(o);
        RegisterBenchTypes();
    }
    ~BenchEngine() {
        // The engine goes first, while its assets folder still exists. The error_code overload
        // below then keeps a failed removal from throwing out of the destructor.
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::path p = dir / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // a later load reads the file.
        std::ofstream(p) << text;
    }
};

// Builds the JSON of one root with the given number of cells as children, laid out 40 to a row
// going down. Cell 85 has id "c85" and sits at column 5, row -2; 2,000 cells fill 50 rows.
std::string GridTemplate(int cells) {
    std::string s = R"({"id": "grid", "name": "Grid", "children": [)";
    for (int i = 0; i < cells; ++i) {
        if (i) s += ",";
        std::string id = "c" + std::to_string(i);
        // Each cell holds two references inside the template: cell 7's shape, "c7s", points back
        // to its object "c7", and its state points to "c7s". Ids must therefore stay unique across
        // the grid.
        s += R"({"id": ")" + id + R"(", "name": "Cell", "tag": "ground", "position": [)" +
             std::to_string(i % 40) + ", " + std::to_string(-(i / 40)) + R"(, 0], "components": [
              {"type": "BenchCellShape", "id": ")" +
             id + R"(s", "fields": {"size": 0.5, "owner": {"ref": ")" + id +
             R"("}}},
              {"type": "BenchCellState", "fields": {"shape": {"ref": ")" +
             id + R"(s"}}},
              {"type": "BenchCellLook", "fields": {"color": [0.5, 0.4, 0.3]}}]})";
    }
    return s + "]}";
}

// A level-sized grid: 2,000 cells, each an object with three components.
void BM_InstantiateGrid2000(benchmark::State& state) {
    BenchEngine b;
    b.Write("Resources/Prefabs/Grid.json", GridTemplate(2000));
    // The name leaves out the "Resources/" folder and the ".json" ending of the file written
    // above.
    auto tpl = engine::Assets::LoadTemplate("Prefabs/Grid");
    if (!tpl) {
        state.SkipWithError("template failed to load");
        return;
    }
    engine::Scene& scene = b.engine->scene();
    for (auto _ : state) {
        engine::SceneObject* root = engine::Instantiate(*tpl, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
        benchmark::DoNotOptimize(root);
        // Taking the copy down is not timed, but it must happen in each pass: otherwise the scene
        // would grow by 2,001 objects a time and later passes would run in an ever larger one.
        state.PauseTiming();
        scene.DestroyNow(root);
        scene.EndOfFrame();
        state.ResumeTiming();
    }
    // The 2,000 cells and their root.
    state.counters["objects"] = 2001;
}
BENCHMARK(BM_InstantiateGrid2000)->Unit(benchmark::kMillisecond);

// Loading the same template from its file (parse + build), for comparison.
void BM_LoadGridTemplate2000(benchmark::State& state) {
    BenchEngine b;
    b.Write("Resources/Prefabs/Grid.json", GridTemplate(2000));
    for (auto _ : state) {
        // Without this, passes after the first could be served from the cache instead of reading
        // and parsing the file. The clearing itself is timed too.
        b.engine->assets().ClearCache();
        benchmark::DoNotOptimize(engine::Assets::LoadTemplate("Prefabs/Grid"));
    }
}
BENCHMARK(BM_LoadGridTemplate2000)->Unit(benchmark::kMillisecond);

// One frame's OnUpdate dispatch over 10,000 components on 10,000 objects.
void BM_UpdateDispatch10000(benchmark::State& state) {
    BenchEngine b;
    engine::Scene& scene = b.engine->scene();
    for (int i = 0; i < 10000; ++i) scene.CreateObject("t")->AddComponent<Ticker>();
    b.engine->Frame(1.0f / 60.0f);  // starts everything
    // Calls the update pass directly, leaving out the physics, routines and end-of-frame work that
    // BM_Frame10000 includes.
    for (auto _ : state) scene.RunUpdates();
    // Counts one item per component, so the reported rate is updates per second, not passes.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UpdateDispatch10000)->Unit(benchmark::kMicrosecond);

// A whole empty-handed frame over the same scene (starts, physics, updates, routines, end of frame).
void BM_Frame10000(benchmark::State& state) {
    BenchEngine b;
    engine::Scene& scene = b.engine->scene();
    for (int i = 0; i < 10000; ++i) scene.CreateObject("t")->AddComponent<Ticker>();
    for (auto _ : state) b.engine->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_Frame10000)->Unit(benchmark::kMicrosecond);

// Reading a Ref: one pointer load through the slot and one null check.
void BM_RefDereference(benchmark::State& state) {
    BenchEngine b;
    engine::Scene& scene = b.engine->scene();
    std::vector<engine::Ref<Ticker>> refs;
    for (int i = 0; i < 1024; ++i) refs.emplace_back(scene.CreateObject("t")->AddComponent<Ticker>());
    for (auto _ : state) {
        // No frame runs here, so ticks() stays 0 and the 1 added per live Ref brings the sum to
        // 1,024. Reading ticks() makes each pass touch the component as well as the Ref.
        int live = 0;
        for (auto& r : refs)
            if (Ticker* t = r.get()) live += t->ticks() + 1;
        benchmark::DoNotOptimize(live);
    }
    // 1,024 Refs a pass, so the rate reads as Refs per second.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RefDereference);

}  // namespace

BENCHMARK_MAIN();
