// Real races, headless as `deepline --headless --autoplay` plays them: each level's shipped
// plan at 60 frames a second, the game scene with its user interface, no drawing device.
// Per level: the CPU time of a frame (the thread's own clock, so time the machine gives to
// other processes is not counted; median and 99th percentile), the glyph atlases baked
// after the level's first frame, and the heap allocations (counted at malloc, Bullet's
// included) per steady frame: a frame in which no object or component was created,
// destroyed or switched on or off, no routine was started and no drill was rebuilt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "MallocCounter.h"
#include "app/Autoplay.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/ui/Font.h"
#include "framework/core/installers/InstallFramework.h"
#include "game/GameTypes.h"
#include "game/level_flow/LevelManager.h"

namespace {

// The CPU time this thread has used, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

struct RaceFigures {
    double medianMs = 0, p99Ms = 0;
    long long atlasesAfterFirstFrame = 0;
    long long steadyFrames = 0, steadyAllocations = 0, frames = 0;
    bool finished = false;
    std::string error;
};

RaceFigures PlayLevel(int level) {
    RaceFigures out;
    engine::Log::SetConsole(false);
    engine::EngineOptions o;
    o.settingsPath = ":memory:";
    o.seed = 1;
    o.assetsDir = (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string();
    engine::NullRenderDevice device;
    auto eng = std::make_unique<engine::Engine>(o);
    eng->SetRenderBackend(&device);
    Autoplay player;
    // The autoplay owns the pointer and acts on the race's fixed steps, as the game's own does.
    eng->input().SetScripted(true);
    eng->onBeginFrame = [&] { player.Step(*eng); };
    eng->onFixedStep = [&] { player.FixedStep(*eng); };
    LevelManager::SelectLevel(level);
    Tavok::Core::InstallFramework(*eng);
    if (!eng->LoadSceneNow("Game")) {
        out.error = eng->lastError();
        return out;
    }
    const float dt = 1.0f / 60.0f;
    std::vector<double> ms;
    ms.reserve(60 * 120);
    long long atlasesAtFirstFrame = -1;
    // The vehicles' meshes change when a drill is rebuilt (the bot's every 1.5 s).
    auto vehicleMeshes = [&] {
        uint64_t sum = 0;
        std::vector<engine::MeshFilter*> filters;
        for (const char* tag : {"Player", "Bot"})
            for (engine::SceneObject* v : eng->scene().FindWithTag(tag)) {
                filters.clear();
                v->GetComponentsInChildren(filters, true);
                for (engine::MeshFilter* f : filters)
                    if (f->sharedMesh())
                        sum += f->sharedMesh()->uid() * 1000003u + f->sharedMesh()->version();
            }
        return sum;
    };
    for (int i = 0; i < 60 * 300 && !player.finished(); ++i) {
        const uint64_t version = engine::SceneObject::hierarchyVersion();
        const uint64_t meshes = vehicleMeshes();
        const size_t routines = eng->scene().routineCount();
        const long long mallocs = bench::MallocCount();
        bench::TraceAllocations(i > 0);
        const double t0 = ThreadCpuMs();
        eng->Frame(dt);
        ms.push_back(ThreadCpuMs() - t0);
        bench::TraceAllocations(false);
        const long long made = bench::MallocCount() - mallocs;
        if (atlasesAtFirstFrame < 0) atlasesAtFirstFrame = engine::FontCache::Instance().atlasesBaked();
        const bool steady = i > 0 && engine::SceneObject::hierarchyVersion() == version &&
                            eng->scene().routineCount() <= routines && vehicleMeshes() == meshes;
        if (steady) {
            ++out.steadyFrames;
            out.steadyAllocations += made;
        }
        // The traced allocations above this line were made in a steady frame or not.
        if (made) bench::TraceNote(steady ? "-- steady frame\n" : "-- busy frame\n");
    }
    out.finished = player.finished() && player.error().empty();
    out.error = player.error() + eng->contentError();
    out.frames = static_cast<long long>(ms.size());
    out.atlasesAfterFirstFrame = engine::FontCache::Instance().atlasesBaked() - atlasesAtFirstFrame;
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        out.medianMs = ms[ms.size() / 2];
        out.p99Ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    eng.reset();
    Tavok::Core::ShutdownFramework();
    return out;
}

void BM_Race(benchmark::State& state) {
    RegisterGameTypes();
    RaceFigures f;
    for (auto _ : state) {
        // A fresh process-wide font cache for every race, as a new run of the game has.
        engine::FontCache::Instance().Clear();
        f = PlayLevel(static_cast<int>(state.range(0)));
    }
    if (!f.finished) state.SkipWithError(("the race was not decided: " + f.error).c_str());
    state.counters["frames"] = static_cast<double>(f.frames);
    state.counters["frame_ms_median"] = f.medianMs;
    state.counters["frame_ms_p99"] = f.p99Ms;
    state.counters["p99_over_median"] = f.medianMs > 0 ? f.p99Ms / f.medianMs : 0;
    state.counters["atlases_after_first_frame"] = static_cast<double>(f.atlasesAfterFirstFrame);
    state.counters["steady_frames"] = static_cast<double>(f.steadyFrames);
    state.counters["allocs_per_steady_frame"] =
        f.steadyFrames ? static_cast<double>(f.steadyAllocations) / static_cast<double>(f.steadyFrames) : 0;
}
BENCHMARK(BM_Race)->DenseRange(1, 12)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
