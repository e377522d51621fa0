// Laying out a generated level when the scene loads: the design (sections, items, plan and the
// race model that sets the bot's speed), the template as a JSON value (what the layout builds
// from) and as text (what the fingerprint reads), and the whole layout through the asset loader
// into a scene (value, build, adopt, wake), against instantiating a hand-made level's cached
// template. Levels 13, 57 and 212 (three to six sections).
#include "game/levels/GeneratedLevels.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/GameTypes.h"
#include "game/levels/GeneratedLevelTemplate.h"
#include "game/levels/LevelGenerator.h"
#include "game/levels/LevelPalettes.h"

namespace {

std::unique_ptr<engine::Engine> GameEngine() {
    RegisterGameTypes();
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    engine::EngineOptions o;
    o.assetsDir = (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string();
    o.settingsPath = ":memory:";
    o.seed = 1;
    return std::make_unique<engine::Engine>(o);
}

void BM_DesignLevel(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(LevelGenerator::Design(level, 1));
}
BENCHMARK(BM_DesignLevel)->Arg(13)->Arg(57)->Arg(212)->Unit(benchmark::kMicrosecond);

// The palettes come from the engine's assets (read once).
void BM_TemplateValue(benchmark::State& state) {
    auto eng = GameEngine();
    LevelDesign d = LevelGenerator::Design(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(GeneratedLevelTemplate::Value(d));
}
BENCHMARK(BM_TemplateValue)->Arg(13)->Arg(57)->Arg(212)->Unit(benchmark::kMicrosecond);

void BM_TemplateText(benchmark::State& state) {
    auto eng = GameEngine();
    LevelDesign d = LevelGenerator::Design(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(GeneratedLevelTemplate::Text(d));
}
BENCHMARK(BM_TemplateText)->Arg(13)->Arg(57)->Arg(212)->Unit(benchmark::kMicrosecond);

// What LevelManager does for a generated level: design, value, loader, into the scene. The
// level's templates (cells, crates, diamonds) are cached after the first layout, as they are
// after the first scene load of a run.
void BM_LayOutGeneratedLevel(benchmark::State& state) {
    auto eng = GameEngine();
    const int level = static_cast<int>(state.range(0));
    engine::SceneObject* warm = GeneratedLevels::LayOut(level, 1);
    eng->scene().DestroyNow(warm);
    eng->Frame(0.0f);
    size_t objects = 0;
    for (auto _ : state) {
        engine::SceneObject* root = GeneratedLevels::LayOut(level, 1);
        state.PauseTiming();
        if (!root) {
            state.SkipWithError("layout failed");
            break;
        }
        objects = eng->scene().objects().size();
        eng->scene().DestroyNow(root);
        eng->Frame(0.0f);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LayOutGeneratedLevel)->Arg(13)->Arg(57)->Arg(212)->Unit(benchmark::kMillisecond);

void BM_InstantiateHandMadeLevel(benchmark::State& state) {
    auto eng = GameEngine();
    auto t = eng->assets().LoadTemplateOrThrow("Prefabs/Levels/Level11");
    for (auto _ : state) {
        engine::SceneObject* root = engine::Instantiate(*t, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0));
        state.PauseTiming();
        eng->scene().DestroyNow(root);
        eng->Frame(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateHandMadeLevel)->Unit(benchmark::kMillisecond);

// The first level of a run: nothing cached yet (the palettes, the cell, crate and diamond
// templates, the ground and sky textures are read as the level is built), for the generated
// level and a hand-made one.
void BM_LayOutGeneratedLevelCold(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto eng = GameEngine();
        LevelPalettes::Forget();  // read again, as at the start of a run
        state.ResumeTiming();
        if (!GeneratedLevels::LayOut(level, 1)) state.SkipWithError("layout failed");
        state.PauseTiming();
        eng.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayOutGeneratedLevelCold)->Arg(13)->Arg(212)->Unit(benchmark::kMillisecond);

void BM_LoadHandMadeLevelCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto eng = GameEngine();
        state.ResumeTiming();
        auto t = eng->assets().LoadTemplateOrThrow("Prefabs/Levels/Level11");
        engine::Instantiate(*t, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0));
        state.PauseTiming();
        eng.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadHandMadeLevelCold)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
