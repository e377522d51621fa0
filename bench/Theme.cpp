// The colour theme and the frame-rate label: the cost of a frame that only applies the
// palette to twelve material slots, against an empty frame, and the heap allocations the
// palette makes per frame (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/GameTypes.h"
#include "game/debug/FPSCounter.h"

namespace {

// Atomic because threads may allocate at the same time. It is initialised at compile time, so
// allocations made before main are counted correctly too.
std::atomic<long> g_allocations{0};

}  // namespace

// Every allocation is counted (the replacement pairs malloc with free on purpose).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte. The standard array form of new calls this function and is counted with it.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    // Has to be free, because the memory came from malloc above.
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before anything loads it.
    std::ofstream(p) << text;
}

// A headless engine over a small assets folder of its own: a palette and twelve materials.
struct ThemeRig {
    // Writes the palette, the materials and a scene that refers to them, and only then creates the
    // engine and loads that scene. With both flags false the scene has no objects, which gives the
    // empty frame to compare with. The folder has a fixed name and the destructor deletes it, so
    // only one rig may exist at a time.
    explicit ThemeRig(bool withChanger, bool withLabel) {
        engine::Log::SetConsole(false);
        RegisterGameTypes();
        dir = fs::temp_directory_path() / "deepline-bench-theme";
        const char* slots[] = {"m_playerMaterial",
                               "m_notDestructibleGroundMaterial",
                               "m_botMaterial",
                               "m_destructibleGroundMaterial",
                               "m_destructibleObstacleMaterial",
                               "m_drillMaterial",
                               "m_groundMaterial",
                               "m_mountMaterial",
                               "m_obstacleMaterial",
                               "m_cloudsMaterial",
                               "m_diamondMaterial"};
        WriteFile(dir / "Settings/Palette.json",
                  R"({"type": "MaterialColorStorage", "fields": {"m_playerColor": [1, 0, 0, 1],
                      "m_groundColor": [0.8, 0.5, 0.3, 1], "m_diamondColor": [0.3, 0.9, 1, 1]}})");
        // Starts with the palette entry, so each slot added below can put its comma in front.
        std::string fields = R"("m_materialColorStorage": {"asset": "Settings/Palette"})";
        for (const char* s : slots) {
            WriteFile(dir / "Materials" / (std::string(s) + ".json"), R"({"type": "Material"})");
            fields += std::string(", \"") + s + "\": {\"asset\": \"Materials/" + s + "\"}";
        }
        std::string objects;
        if (withChanger)
            objects +=
                R"({"id": "theme", "components": [{"type": "MaterialChanger", "fields": {)" + fields + "}}]}";
        if (withLabel)
            objects += std::string(objects.empty() ? "" : ",") +
                       R"({"id": "fps", "components": [{"type": "FPSCounter"}]})";
        WriteFile(dir / "Scenes/Theme.json", "{\"objects\": [" + objects + "]}");
        engine::EngineOptions o;
        o.assetsDir = dir.string();
        o.settingsPath = (dir / "settings.json").string();
        o.seed = 1;
        eng = std::make_unique<engine::Engine>(o);
        // Stops the program, since going on would measure an empty scene under the wrong name.
        if (!eng->LoadSceneNow("Theme")) std::abort();
        // Work done only in the first frames happens here, before Frames takes its starting count.
        for (int i = 0; i < 3; ++i) eng->Frame(1.0f / 60.0f);  // starts, caches warmed
    }
    ~ThemeRig() { fs::remove_all(dir); }
    fs::path dir;
    std::unique_ptr<engine::Engine> eng;
};

void Frames(benchmark::State& state, bool withChanger, bool withLabel) {
    ThemeRig rig(withChanger, withLabel);
    // Taken after the rig is built, so that set-up does not count as a frame's allocations.
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        rig.eng->Frame(1.0f / 60.0f);
        ++frames;
    }
    // The right side is evaluated before the counter entry is created, so the entry's own
    // allocation is not included. The divisor is at least 1, which avoids dividing by zero.
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames ? frames : 1);
}

void BM_EmptyFrame(benchmark::State& state) {
    Frames(state, false, false);
}
void BM_PaletteFrame(benchmark::State& state) {
    Frames(state, true, false);
}
void BM_FrameRateLabelFrame(benchmark::State& state) {
    Frames(state, false, true);
}

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_PaletteFrame);
BENCHMARK(BM_FrameRateLabelFrame);

}  // namespace

BENCHMARK_MAIN();
