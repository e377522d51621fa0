// deepline: the game's executable.
#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/render/Renderer.h"
#include "engine/settings/SettingsStore.h"
#include "engine/window/PlatformWindow.h"
#include "App.h"
#include "Version.h"
#include "WebMain.h"
#include "game/GameTypes.h"

namespace fs = std::filesystem;

namespace {

// Assets next to the binary, in the install prefix, or in the source tree.
std::string FindAssets(const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& cand :
             {exe.parent_path() / "assets", exe.parent_path().parent_path() / "share/deepline/assets"})
            if (fs::is_directory(cand / "Scenes", ec)) return cand.string();
    }
    return DEEPLINE_SOURCE_ASSETS;
}

// A camera framing everything drawn, for previews of templates that bring none.
void AddFramingCamera(engine::Scene& scene, float aspect) {
    engine::Bounds b;
    bool any = false;
    for (engine::Renderer* r : scene.FindComponents<engine::Renderer>()) {
        engine::Bounds rb = r->bounds();
        if (!any)
            b = rb;
        else
            b.Encapsulate(rb);
        any = true;
    }
    engine::SceneObject* o = scene.CreateObject("Preview Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition({b.center.x, b.center.y, b.min().z - 10.0f});
    auto* cam = o->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    float half = std::max({b.extents.y, b.extents.x / aspect, 1.0f});
    cam->SetOrthographicSize(half * 1.1f);
    cam->SetFarClipPlane(10.0f + b.size().z + 1000.0f);
}

int Preview(const engine::EngineOptions& opts, const std::string& target, const std::string& out,
            int frames) {
    std::string err;
    auto context = engine::CreateOffscreenContext(opts.screenWidth, opts.screenHeight, &err);
    if (!context) {
        fmt::print(stderr, "deepline preview: {}\n", err);
        return 3;
    }
    engine::GlRenderDevice device(true);
    engine::Engine eng(opts);
    eng.scene().SetEditMode(true);
    eng.SetRenderBackend(&device);
    std::error_code ec;
    if (fs::is_regular_file(eng.assets().SceneFile(target), ec)) {
        if (!eng.LoadSceneNow(target)) {
            fmt::print(stderr, "deepline preview: {}\n", eng.lastError());
            return 2;
        }
        eng.scene().SetEditMode(true);
    } else {
        try {
            auto t = eng.assets().LoadTemplateOrThrow(target);
            engine::Instantiate(*t, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0));
        } catch (const engine::AssetError& e) {
            fmt::print(stderr, "deepline preview: {}\n", e.what());
            return 2;
        }
    }
    // Components that run while editing (grid spawners) get their frames before the picture.
    for (int i = 0; i + 1 < frames; ++i) eng.Frame(1.0f / 60.0f);
    if (!engine::Camera::MainOf(eng.scene()))
        AddFramingCamera(eng.scene(),
                         static_cast<float>(opts.screenWidth) / static_cast<float>(opts.screenHeight));
    device.RequestScreenshot(out);
    eng.Frame(1.0f / 60.0f);
    if (!device.lastScreenshotOk()) {
        fmt::print(stderr, "deepline preview: {}\n", device.lastScreenshotError());
        return 4;
    }
    fmt::print("deepline: preview of '{}' written to {}\n", target, out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Deepline: two drill vehicles race down through diggable ground."};
    // A wrong flag prints the usage text with the error.
    app.failure_message(CLI::FailureMessage::help);
    std::string assets, scene = "Game", settings, screenshot;
    uint64_t seed = 0;
    int level = -1, frames = 600, width = 540, height = 960;
    float dt = 1.0f / 60.0f;
    bool headless = false, fullscreen = false, autoplay = false;
    app.add_option("--assets", assets, "Folder holding Scenes/ and Resources/");
    app.add_option("--scene", scene, "Scene to load")->capture_default_str();
    app.add_option("--settings", settings, "Settings file (default: $XDG_DATA_HOME/deepline/settings.json)");
    app.add_option("--seed", seed, "Seed of the random generator (0: from the clock)");
    app.add_option("--level", level, "Level to play, counted as on the screen (1 is the first)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    app.add_flag("--headless", headless, "Run without a window");
    app.add_flag("--autoplay", autoplay,
                 "Play the level's race plan (or --plan), print both finish times; status 0 won, 1 lost");
    std::string planFile;
    app.add_option("--plan", planFile, "Race plan file for --autoplay (implies --autoplay)");
    bool quiet = false, verbose = false;
    app.add_flag("--quiet", quiet, "Show only errors of the log on the console");
    app.add_flag("--verbose", verbose, "Show the log's information lines on the console too (over --quiet)");
    app.set_version_flag("--version", DeeplineVersionText(), "Print the version and exit");
    auto* framesOpt =
        app.add_option("--frames", frames, "Frames to run (headless; in a window: stop after them)")
            ->capture_default_str();
    app.add_option("--dt", dt, "Fixed frame time in seconds when headless")->capture_default_str();
    app.add_option("--width", width, "Window width")->capture_default_str();
    app.add_option("--height", height, "Window height")->capture_default_str();
    app.add_flag("--fullscreen", fullscreen, "Open the window full screen");
    app.add_option("--screenshot", screenshot, "Write a PNG of the last frame (after --frames frames)");

    std::string previewTarget, previewOut;
    int previewFrames = 60;
    CLI::App* preview = app.add_subcommand("preview", "Render a template or scene in edit mode to a PNG");
    preview->fallthrough();  // --assets, --width, ... may follow the subcommand
    preview->add_option("target", previewTarget, "Template (Prefabs/Levels/Level2) or scene name")
        ->required();
    preview->add_option("--out", previewOut, "PNG file to write")->required();
    preview->add_option("--frames", previewFrames, "Edit-mode frames before the picture")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    // The console shows warnings and errors in a window, errors alone headless or with --quiet,
    // and information lines too with --verbose. Every line of a game run goes to the log file beside
    // the settings (a preview keeps out of the player's data folder).
#ifdef __EMSCRIPTEN__
    constexpr bool kInBrowser = true;  // the page is the window; the browser keeps the console
#else
    constexpr bool kInBrowser = false;
#endif
    bool inWindow = !*preview && !headless && (kInBrowser || engine::DisplayAvailable());
    engine::Log::SetConsoleLevel(verbose              ? engine::LogLevel::Info
                                 : quiet || !inWindow ? engine::LogLevel::Error
                                                      : engine::LogLevel::Warning);
    std::string logError;
    if (!*preview && !kInBrowser && settings != ":memory:" &&
        !engine::Log::OpenFile(
            (fs::path(settings.empty() ? engine::SettingsStore::DefaultPath() : settings).parent_path() /
             "deepline.log")
                .string(),
            &logError))
        engine::Log::Warning("{}; logging to the console only", logError);
    Autoplay player;
    if (!planFile.empty()) {
        std::string err;
        std::optional<RacePlan> plan = RacePlan::Load(planFile, err);
        if (!plan) {
            fmt::print(stderr, "deepline: plan error: {}\n", err);
            return 2;
        }
        player.SetPlan(std::move(*plan));
        autoplay = true;
    }
    RegisterGameTypes();
    engine::EngineOptions opts;
    opts.assetsDir = FindAssets(assets);
    engine::Log::Info("{}: assets {}, settings {}", DeeplineVersionText(), opts.assetsDir,
                      settings.empty() ? engine::SettingsStore::DefaultPath() : settings);
    opts.settingsPath = settings;
    opts.seed = seed;
    opts.screenWidth = width;
    opts.screenHeight = height;
    if (*preview) return Preview(opts, previewTarget, previewOut, std::max(1, previewFrames));

    AppConfig config;
    config.scene = scene;
    config.screenshot = screenshot;
    config.level = level;
    config.frames = frames;
    config.framesGiven = framesOpt->count() > 0;
    config.dt = dt;
    config.headless = headless;
    config.fullscreen = fullscreen;
    config.autoplay = autoplay;
    config.width = width;
    config.height = height;
    // The app lives on the heap: a browser runs its frames after main has returned.
    auto game = std::make_unique<App>(config, opts, std::move(player));
    if (int status = game->Start()) return status;
#ifdef __EMSCRIPTEN__
    RunInBrowser(std::move(game));
    return 0;
#else
    return game->Run();
#endif
}
