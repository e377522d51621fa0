// deepline: the game's executable.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "App.h"
#include "CommandLine.h"
#include "LevelCheck.h"
#include "Version.h"
#include "WebMain.h"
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
#include "game/GameTypes.h"
#include "game/levels/GeneratedLevels.h"
#include "game/levels/LevelGenerator.h"

namespace fs = std::filesystem;

namespace {

// Assets next to the binary, in the install prefix, or (a build run in place) in the source tree.
std::string FindAssets(const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path installed = exe.parent_path().parent_path() / "share/deepline/assets";
    if (!ec) {
        for (const fs::path& cand : {exe.parent_path() / "assets", installed})
            if (fs::is_directory(cand / "Scenes", ec)) return cand.string();
    }
#ifdef DEEPLINE_SOURCE_ASSETS
    return DEEPLINE_SOURCE_ASSETS;
#else
    return installed.string();  // an installed build: its error names where the assets belong
#endif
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

// A camera framing a generated level's field, from a little sky above the start down past the
// finish, the field's width at least.
void AddFieldCamera(engine::Scene& scene, float depth, float aspect) {
    const float top = 2.0f, bottom = -depth - 1.5f, halfWidth = 3.8f;
    engine::SceneObject* o = scene.CreateObject("Preview Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition({0.0f, (top + bottom) / 2, -20.0f});
    auto* cam = o->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(std::max((top - bottom) / 2, halfWidth / aspect));
    cam->SetFarClipPlane(1000.0f);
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
    int generated = 0;
    if (std::sscanf(target.c_str(), "Generated/Level%d", &generated) == 1) {
        if (generated < 1) {
            fmt::print(stderr, "deepline preview: '{}' names no generated level\n", target);
            return 2;
        }
        const uint32_t seed = GeneratedLevels::SeedFor(generated);
        if (!GeneratedLevels::LayOut(generated, seed)) return 2;  // reported
        AddFieldCamera(eng.scene(), LevelGenerator::Design(generated, seed).depthMm / 1000.0f,
                       static_cast<float>(opts.screenWidth) / static_cast<float>(opts.screenHeight));
    } else if (fs::is_regular_file(eng.assets().SceneFile(target), ec)) {
        if (!eng.LoadSceneNow(target)) return 2;  // the error is logged (and shown) already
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
        if (device.lastScreenshotError().empty())  // a failed write was logged by the device
            fmt::print(stderr, "deepline preview: no picture was taken for {}\n", out);
        return 4;
    }
    fmt::print("deepline: preview of '{}' written to {}\n", target, out);
    return 0;
}

// The console shows warnings and errors in a window, errors alone headless or with --quiet, and
// information lines too with --verbose. Every line of a game run goes to the log file beside the
// settings (a preview keeps out of the player's data folder).
void SetUpLog(const CommandLine& c, bool inBrowser) {
    bool inWindow =
        !c.preview && !c.checkLevel && !c.game.headless && (inBrowser || engine::DisplayAvailable());
    engine::Log::SetConsoleLevel(c.verbose              ? engine::LogLevel::Info
                                 : c.quiet || !inWindow ? engine::LogLevel::Error
                                                        : engine::LogLevel::Warning);
    if (c.preview || c.checkLevel || inBrowser || c.settings == ":memory:") return;
    std::string path = c.settings.empty() ? engine::SettingsStore::DefaultPath() : c.settings;
    if (path.empty()) {
        engine::Log::Error(
            "no home folder (HOME is not set and the password database has none for this user): "
            "this run keeps no settings, progress or log on disk; give --settings PATH to keep them");
        return;
    }
    std::string logError;
    if (!engine::Log::OpenFile((fs::path(path).parent_path() / "deepline.log").string(), &logError))
        engine::Log::Error("{}; logging to the console only", logError);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine c;
    if (std::optional<int> status = CommandLine::Parse(argc, argv, c)) return *status;
#ifdef __EMSCRIPTEN__
    constexpr bool kInBrowser = true;  // the page is the window; the browser keeps the console
#else
    constexpr bool kInBrowser = false;
#endif
    SetUpLog(c, kInBrowser);
    Autoplay player;
    if (!c.planFile.empty()) {
        std::string err;
        std::optional<RacePlan> plan = RacePlan::Load(c.planFile, err);
        if (!plan) {
            fmt::print(stderr, "deepline: plan error: {}\n", err);
            return 2;
        }
        player.SetPlan(std::move(*plan));
    }
    RegisterGameTypes();
    engine::EngineOptions opts;
    opts.assetsDir = FindAssets(c.assets);
    std::string settingsPath = c.settings.empty() ? engine::SettingsStore::DefaultPath() : c.settings;
    engine::Log::Info("{}: assets {}, settings {}", DeeplineVersionText(), opts.assetsDir,
                      settingsPath.empty() ? std::string("kept in memory only") : settingsPath);
    opts.settingsPath = c.settings;
    opts.seed = c.seed;
    opts.screenWidth = c.game.width;
    opts.screenHeight = c.game.height;
    if (c.preview) return Preview(opts, c.previewTarget, c.previewOut, c.previewFrames);
    if (c.checkLevel) {
        levelcheck::CheckLevelOptions check = c.check;
        check.assetsDir = opts.assetsDir;
        return levelcheck::RunCheckLevel(check);
    }
    // A player's game proves the generated levels past the shipped table ahead of them; a scripted
    // or headless run (tests, the checker's own races) does not.
    if (!kInBrowser && !c.game.headless && !c.game.autoplay && c.game.screenshot.empty())
        levelcheck::InstallDeviceProver(opts.assetsDir);

    // The app lives on the heap: a browser runs its frames after main has returned.
    auto game = std::make_unique<App>(c.game, opts, std::move(player));
#ifdef __EMSCRIPTEN__
    RunInBrowser(std::move(game));  // starts it in steps, between which the page is drawn
#else
    if (int status = game->Start()) return status;
    return game->Run();
#endif
}
