// UI hot paths: a canvas drawing a menu, text layout, the button hit test, atlas baking.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiPointerRouter.h"

namespace {

engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.settingsPath = ":memory:";
    // A portrait screen; the x of 540 in the hit test is half of this width.
    o.screenWidth = 1080;
    o.screenHeight = 1920;
    return o;
}

// A canvas with `rows` buttons, each an image with a label child.
engine::Canvas* BuildMenu(engine::Engine& e, int rows) {
    engine::Scene& s = e.scene();
    auto* root = s.CreateObject("Canvas");
    auto* canvas = root->AddComponent<engine::Canvas>();
    for (int i = 0; i < rows; ++i) {
        auto* b = s.CreateObject(fmt::format("Button{}", i), &root->transform());
        auto* rt = b->AddComponent<engine::RectTransform>();
        // Rows go down from 900 in steps of 1800 / rows and are 1600 / rows tall. Four rows sit at
        // 900, 450, 0 and -450 with a height of 400, leaving gaps of 50.
        rt->SetAnchoredPosition({0, 900.0f - i * (1800.0f / rows)});
        rt->SetSizeDelta({800, 1600.0f / rows});
        b->AddComponent<engine::Image>()->SetCornerRadius(30);
        b->AddComponent<engine::Button>();
        auto* label = s.CreateObject("Label", &b->transform());
        auto* lrt = label->AddComponent<engine::RectTransform>();
        // Anchors in opposite corners with no extra size stretch the label over its whole button.
        lrt->SetAnchorMin({0, 0});
        lrt->SetAnchorMax({1, 1});
        lrt->SetSizeDelta({0, 0});
        label->AddComponent<engine::Text>()->SetText(fmt::format("Level {}", i + 1));
    }
    return canvas;
}

void BM_CanvasEmitMenu(benchmark::State& state) {
    engine::Engine e(Options());
    engine::Canvas* canvas = BuildMenu(e, static_cast<int>(state.range(0)));
    engine::DrawList2D list;
    for (auto _ : state) {
        // Without this the quads of earlier passes would pile up, each pass would cost more, and
        // the counter below would not show one menu.
        list.Clear();
        canvas->Emit(list);
        benchmark::DoNotOptimize(list.quads().data());
    }
    state.counters["quads"] = static_cast<double>(list.quads().size());
}
BENCHMARK(BM_CanvasEmitMenu)->Arg(4)->Arg(32);

void BM_ButtonHitTest(benchmark::State& state) {
    engine::Engine e(Options());
    BuildMenu(e, static_cast<int>(state.range(0)));
    auto& router = e.scene().System<engine::UiPointerRouter>();
    float y = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(router.ButtonAt({540, y}));
        // Walks down the middle of the screen in steps of 37, from 100 to 1802 and back to 100, so
        // the 47 test points vary between buttons and gaps.
        y = y > 1800 ? 100 : y + 37;
    }
}
BENCHMARK(BM_ButtonHitTest)->Arg(4)->Arg(32);

void BM_TextLayoutParagraph(benchmark::State& state) {
    // Fetched before the loop, so baking the atlas is not part of the layout time. It is looked up
    // again in each run because BM_BakeAtlas empties the cache.
    const engine::FontAtlas* atlas = engine::FontCache::Instance().Get(false, 32);
    std::string text =
        "Draw a stroke on the panel below to shape your drills, then press start. Dig faster than the bot to "
        "win!";
    for (auto _ : state) {
        auto l = engine::TextLayout::Build(*atlas, text, {0, 0, 500, 800},
                                           {engine::TextAlignment::UpperCenter, true});
        benchmark::DoNotOptimize(l.glyphs.data());
    }
}
BENCHMARK(BM_TextLayoutParagraph);

void BM_BakeAtlas(benchmark::State& state) {
    int px = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Empties the cache so that Get has to bake again; otherwise every iteration after the
        // first would time a lookup.
        engine::FontCache::Instance().Clear();
        benchmark::DoNotOptimize(engine::FontCache::Instance().Get(true, px));
    }
}
BENCHMARK(BM_BakeAtlas)->Arg(32)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
