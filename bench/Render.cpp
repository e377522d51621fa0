// Rendering: draw calls and CPU submission for a view of 2,000 cells with masks, the
// frame time of a full view against an empty one, and whole frames of the game's own race
// view, under Mesa's software renderer (EGL, offscreen, 540 x 960).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/window/PlatformWindow.h"
#include "game/GameTypes.h"
#include "game/level_flow/LevelManager.h"

using namespace engine;

namespace {

struct Setup {
    std::unique_ptr<PlatformWindow> context;
    std::unique_ptr<GlRenderDevice> device;
    std::unique_ptr<Engine> engine;
    bool ok = false;

    Setup() {
        Log::SetConsole(false);
        std::string err;
        context = CreateOffscreenContext(540, 960, &err);
        if (!context) return;
        device = std::make_unique<GlRenderDevice>(true);
        EngineOptions o;
        o.settingsPath = ":memory:";
        o.seed = 1;
        engine = std::make_unique<Engine>(o);
        engine->SetRenderBackend(device.get());
        ok = true;
    }
    ~Setup() {
        engine.reset();
        device.reset();
        context.reset();
    }
    Scene& scene() { return engine->scene(); }
};

void AddCamera(Scene& s) {
    auto* o = s.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition({0, 0, -10});
    auto* c = o->AddComponent<Camera>();
    c->SetOrthographicSize(8);
}

// The ground of a level: a tunnel backdrop, the ground sprite drawn outside masks, 2,000 cells
// (40 x 50) with a mask each, one in three dug, and a few lit meshes for vehicles and rocks.
void AddLevelView(Scene& s) {
    auto* back = s.CreateObject("Tunnel")->AddComponent<SpriteRenderer>();
    back->SetSize({12, 16});
    back->SetColor({0.2f, 0.12f, 0.1f, 1});
    back->SetSortingOrder(-2);
    auto* ground = s.CreateObject("Ground")->AddComponent<SpriteRenderer>();
    ground->SetSize({12, 16});
    ground->SetColor({0.8f, 0.5f, 0.3f, 1});
    ground->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    ground->SetSortingOrder(-1);
    for (int i = 0; i < 2000; ++i) {
        auto* o = s.CreateObject("Cell");
        o->SetTag("ground");
        o->transform().SetPosition({-4.5f + (i % 40) * 0.23f, 7.8f - (i / 40) * 0.31f, 0});
        auto* m = o->AddComponent<SpriteMask>();
        m->SetSize({0.4f, 0.4f});
        m->SetEnabled(i % 3 == 0);
    }
    auto mat = std::make_shared<Material>();
    mat->SetColor({0.9f, 0.3f, 0.2f, 1});
    for (int i = 0; i < 6; ++i) {
        auto* o = s.CreateObject("Mesh");
        o->transform().SetPosition({-3.0f + i * 1.2f, -2, -1});
        o->AddComponent<MeshFilter>()->SetSharedMesh(i % 2 ? Primitives::Sphere() : Primitives::Cube());
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
    }
}

void BM_SubmitLevelView(benchmark::State& state) {
    Setup su;
    if (!su.ok) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    AddCamera(su.scene());
    AddLevelView(su.scene());
    su.engine->Frame(1.0f / 60);  // uploads
    su.device->Finish();
    double cpu = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        su.device->RenderScene(su.scene());
        su.device->Present(su.scene());
        cpu += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        su.device->Finish();  // rasterising is the GPU's (here llvmpipe's) time, not submission
        state.ResumeTiming();
    }
    state.counters["draw_calls"] = su.device->stats().drawCalls;
    state.counters["quads"] = su.device->stats().quads;
    state.counters["submit_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SubmitLevelView)->Unit(benchmark::kMillisecond);

void BM_BuildLevelViewCommands(benchmark::State& state) {
    EngineOptions o;
    o.settingsPath = ":memory:";
    Log::SetConsole(false);
    Engine e(o);
    AddCamera(e.scene());
    AddLevelView(e.scene());
    FrameBuilder b;
    FrameData f;
    for (auto _ : state) {
        b.Build(e.scene(), Camera::MainOf(e.scene()), Vec2(0.0f), f);
        benchmark::DoNotOptimize(f.quads.data());
    }
    state.counters["commands"] = static_cast<double>(f.commands.size());
}
BENCHMARK(BM_BuildLevelViewCommands)->Unit(benchmark::kMicrosecond);

// Whole frames (submission and rasterising) of the level view against an empty view.
void BM_FrameTimeFullOverEmpty(benchmark::State& state) {
    Setup full, empty;
    if (!full.ok || !empty.ok) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    AddCamera(full.scene());
    AddLevelView(full.scene());
    AddCamera(empty.scene());
    double tFull = 0, tEmpty = 0;
    auto frame = [](Setup& s) {
        auto t0 = std::chrono::steady_clock::now();
        s.device->RenderScene(s.scene());
        s.device->Present(s.scene());
        s.device->Finish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    frame(full);
    frame(empty);
    for (auto _ : state) {
        tFull += frame(full);
        tEmpty += frame(empty);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["full_ms"] = 1e3 * tFull / n;
    state.counters["empty_ms"] = 1e3 * tEmpty / n;
    state.counters["ratio"] = tEmpty > 0 ? tFull / tEmpty : 0;
}
BENCHMARK(BM_FrameTimeFullOverEmpty)->Unit(benchmark::kMillisecond);

// The game scene itself, two seconds into the race on level 0 (tunnels, dust, both vehicles,
// the drawing tray and the labels): rendering and presenting one whole frame, rasterising
// included, the draw calls it takes, the CPU time of submitting it, and the pixels that differ
// from the same frame drawn without mesh batching, with every mask written and with the full
// quad program only (-1: sizes differ).
void BM_RaceViewFrame(benchmark::State& state) {
    RegisterGameTypes();
    Log::SetConsole(false);
    std::string err;
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    auto context = CreateOffscreenContext(width, height, &err);
    if (!context) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    GlRenderDevice device(true);
    EngineOptions o;
    o.settingsPath = ":memory:";
    o.seed = 1;
    o.assetsDir = (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string();
    o.screenWidth = width;
    o.screenHeight = height;
    Engine e(o);
    e.SetRenderBackend(&device);
    if (!e.LoadSceneNow("Game")) {
        state.SkipWithError("the Game scene does not load");
        return;
    }
    e.Frame(1.0f / 60);
    if (LevelManager* m = LevelManager::Instance()) m->OnStartGameButton();
    for (int i = 0; i < 120; ++i) e.Frame(1.0f / 60);
    // The same frame with every opaque sub-mesh drawn on its own: batching must not change a pixel.
    auto draw = [&](bool batch) {
        device.SetBatchMeshes(batch);
        device.RenderScene(e.scene());
        device.Present(e.scene());
        return device.ReadPixels();
    };
    auto unlike = [](const FrameImage& a, const FrameImage& b) {
        double n = a.width == b.width && a.height == b.height ? 0 : -1;
        for (size_t i = 0; n >= 0 && i < a.rgba.size(); i += 4)
            if (!std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i])) ++n;
        return n;
    };
    FrameImage single = draw(false), batched = draw(true);
    double differing = unlike(single, batched);
    // And with every mask written, none left out under the cells wholly inside others.
    device.SetMergeMasks(false);
    FrameImage everyMask = draw(true);
    device.SetMergeMasks(true);
    double maskDiffering = unlike(everyMask, batched);
    // And with every quad drawn by the full quad program.
    device.SetLeanPrograms(false);
    FrameImage fullPrograms = draw(true);
    device.SetLeanPrograms(true);
    double programDiffering = unlike(fullPrograms, batched);
    // And with each masked layer one whole quad: the pieces' own corners give the interpolated
    // texture coordinates and colours, so a pixel may differ in the last bit (the largest
    // difference of a colour channel is counted too).
    device.SetFitMaskedLayers(false);
    FrameImage wholeLayers = draw(true);
    device.SetFitMaskedLayers(true);
    double layerDiffering = unlike(wholeLayers, batched), layerLargest = 0;
    for (size_t i = 0; layerDiffering >= 0 && i < batched.rgba.size(); ++i)
        layerLargest =
            std::max(layerLargest, std::abs(double(wholeLayers.rgba[i]) - double(batched.rgba[i])));
    const bool economies = state.range(0) != 0;
    device.SetBatchMeshes(economies);
    device.Finish();
    // With the economies on, each frame is timed against one without the fill cuts (every mask
    // written, the scene drawn under the tray too), the two alternating so the machine's load
    // weighs on both alike.
    double cpu = 0, whole = 0, uncut = 0;
    auto frame = [&] {
        auto t0 = std::chrono::steady_clock::now();
        device.RenderScene(e.scene());
        device.Present(e.scene());
        cpu += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        device.Finish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        if (economies) {
            state.PauseTiming();
            device.SetMergeMasks(false);
            device.SetSkipUnderOpaqueUi(false);
            auto t0 = std::chrono::steady_clock::now();
            device.RenderScene(e.scene());
            device.Present(e.scene());
            device.Finish();
            uncut += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            device.SetMergeMasks(true);
            device.SetSkipUnderOpaqueUi(true);
            state.ResumeTiming();
        }
        whole += frame();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = 1e3 * whole / n;
    if (economies) state.counters["frame_ms_without_fill_cuts"] = 1e3 * uncut / n;
    state.counters["draw_calls"] = device.stats().drawCalls;
    state.counters["quads"] = device.stats().quads;
    state.counters["submit_ms"] = 1e3 * cpu / n;
    state.counters["pixels_unlike_unbatched"] = differing;
    state.counters["pixels_unlike_every_mask"] = maskDiffering;
    state.counters["pixels_unlike_full_programs"] = programDiffering;
    state.counters["pixels_unlike_whole_layers"] = layerDiffering;
    state.counters["largest_difference_whole_layers"] = layerLargest;
    state.counters["rows_under_ui"] = device.sceneRowsSkipped();
}
// Arguments: 1 the renderer's economies on (as the game draws), 0 one draw per opaque sub-mesh;
// the screen's width and height (a phone's 1170 x 2532 shows what fill costs).
BENCHMARK(BM_RaceViewFrame)
    ->ArgNames({"economies", "w", "h"})
    ->Args({1, 540, 960})
    ->Args({0, 540, 960})
    ->Args({1, 1170, 2532})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
