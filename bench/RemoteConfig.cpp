// Remote-config listing and locale-aware float parsing.
#include <benchmark/benchmark.h>

#include "engine/core/Registration.h"
#include "framework/FrameworkTypes.h"
#include "framework/ads/AbstractAdConfig.h"
#include "framework/remote_configs/NumberFormat.h"

namespace {

// Adds nothing of its own, so the two config benchmarks below time the code it inherits.
class BenchAdConfig : public Tavok::Core::Ads::AbstractAdConfig {};

// Runs on every call of a config benchmark, and the library may call one several times while
// settling its iteration count, so repeated registration has to be tolerated.
void Register() {
    Tavok::RegisterFrameworkTypes();
    engine::TypeRegistry::Instance().Register<BenchAdConfig, Tavok::Core::Ads::AbstractAdConfig>(
        "Bench.AdConfig");
}

void BM_ParseFloat(benchmark::State& state) {
    auto format = Tavok::Core::RemoteConfigs::NumberFormat::Invariant();
    float v = 0;
    for (auto _ : state) {
        // Spaces, sign, group comma, fraction and exponent in one text: -1234.5678 times 0.01, or
        // -12.345678.
        benchmark::DoNotOptimize(Tavok::Core::RemoteConfigs::ParseFloat(" -1,234.5678e-2 ", format, v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ParseFloat);

void BM_GetConfigJson(benchmark::State& state) {
    Register();
    BenchAdConfig config;
    for (auto _ : state) benchmark::DoNotOptimize(config.GetConfigJson());
}
BENCHMARK(BM_GetConfigJson);

void BM_SetJsonToConfig(benchmark::State& state) {
    Register();
    BenchAdConfig config;
    for (auto _ : state) config.SetJsonToConfig("interstitial_timeout", "12.5");
    // Read once after the loop, so the getter adds nothing to the time per iteration.
    benchmark::DoNotOptimize(config.InterstitialTimeout());
}
BENCHMARK(BM_SetJsonToConfig);

}  // namespace

BENCHMARK_MAIN();
