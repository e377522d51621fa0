// deepline: the game's executable.
#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/render/Renderer.h"
#include "engine/settings/SettingsStore.h"
#include "engine/window/PlatformWindow.h"
#include "Autoplay.h"
#include "framework/core/installers/InstallFramework.h"
#include "game/level_flow/LevelManager.h"
#include "game/GameTypes.h"

namespace fs = std::filesystem;

namespace {

// Assets next to the binary, in the install prefix, or in the source tree.
std::string FindAssets(const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path cand :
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

int Preview(engine::EngineOptions opts, const std::string& target, const std::string& out, int frames) {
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
    app.add_option("--level", level, "Level to play (stored as the current level)");
    app.add_flag("--headless", headless, "Run without a window");
    app.add_flag("--autoplay", autoplay,
                 "Draw a stroke, press start, play the race to its result and print it");
    bool quiet = false;
    app.add_flag("--quiet", quiet, "Show only errors of the log on the console");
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
    preview->add_option("target", previewTarget, "Template (Prefabs/Levels/Level3) or scene name")
        ->required();
    preview->add_option("--out", previewOut, "PNG file to write")->required();
    preview->add_option("--frames", previewFrames, "Edit-mode frames before the picture")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    if (quiet) engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    engine::EngineOptions opts;
    opts.assetsDir = FindAssets(assets);
    opts.settingsPath = settings;
    opts.seed = seed;
    opts.screenWidth = width;
    opts.screenHeight = height;
    if (*preview) return Preview(opts, previewTarget, previewOut, std::max(1, previewFrames));

    // The host: a window when there is a display, else the offscreen context when pixels are
    // wanted, else nothing at all.
    std::unique_ptr<engine::PlatformWindow> host;
    if (!headless && engine::DisplayAvailable()) {
        engine::WindowOptions wo;
        wo.width = width;
        wo.height = height;
        wo.fullscreen = fullscreen;
        std::string err;
        host = engine::CreateGlfwWindow(wo, &err);
        if (!host) fmt::print(stderr, "deepline: {}; running headless\n", err);
    }
    if (!host && !screenshot.empty()) {
        std::string err;
        host = engine::CreateOffscreenContext(width, height, &err);
        if (!host) {
            fmt::print(stderr, "deepline: {}\n", err);
            return 3;
        }
    }
    bool windowed = host && host->hasWindow();
    if (windowed) {
        opts.screenWidth = host->width();
        opts.screenHeight = host->height();
    }

    std::unique_ptr<engine::GlRenderDevice> gl;
    engine::NullRenderDevice null;
    if (host) {
        try {
            gl = std::make_unique<engine::GlRenderDevice>(!windowed);
        } catch (const std::exception& e) {
            fmt::print(stderr, "deepline: {}\n", e.what());
            return 3;
        }
        if (windowed) gl->SetSwap([&host] { host->SwapBuffers(); });
    }

    engine::Engine eng(opts);
    eng.SetRenderBackend(gl ? static_cast<engine::RenderBackend*>(gl.get()) : &null);
    // Sound in a window; a headless run is silent (and says so once).
    eng.audio().SetDevice(engine::CreateAudioDevice(windowed));
    Autoplay player;
    eng.onBeginFrame = [&] {
        if (windowed) host->PollEvents(eng);
        if (autoplay) player.Step(eng);
    };
    if (level >= 0) eng.settings().SetInt("Level", level);
    // The framework installs itself before the first scene, and is disposed at exit.
    Tavok::Core::InstallFramework(eng);
    struct FrameworkGuard {
        ~FrameworkGuard() { Tavok::Core::ShutdownFramework(); }
    } frameworkGuard;
    if (!eng.LoadSceneNow(scene)) {
        fmt::print(stderr, "deepline: {}\n", eng.lastError());
        return 2;
    }

    bool screenshotFailed = false;
    auto takeShot = [&](const std::string& path) {
        gl->RequestScreenshot(path);
        return true;
    };
    if (!windowed) {
        // A race may take longer than the default frame count: autoplay runs until the result
        // (or ten minutes of game time) unless --frames is given.
        if (autoplay && framesOpt->count() == 0) frames = static_cast<int>(600.0f / dt);
        for (int i = 0; i < frames; ++i) {
            if (gl && !screenshot.empty() && i == frames - 1) takeShot(screenshot);
            eng.Frame(dt);
            if (autoplay && player.finished() && screenshot.empty()) break;
        }
        if (gl && !screenshot.empty()) screenshotFailed = !gl->lastScreenshotOk();
    } else {
        bool limited = framesOpt->count() > 0 || !screenshot.empty();
        double last = host->Now();
        int shots = 0;
        while (!host->ShouldClose()) {
            if (!host->focused()) {
                // Paused while the window is in the background: one frame shows the notice,
                // then none until the focus comes back.
                if (!eng.paused()) {
                    eng.SetPaused(true);
                    eng.Frame(0.0f);
                }
                host->PollEvents(eng);
                host->WaitEvents(0.1);
                last = host->Now();
                continue;
            }
            eng.SetPaused(false);
            double now = host->Now();
            bool lastFrame = limited && static_cast<int>(eng.frameCount()) + 1 >= frames;
            if (lastFrame && !screenshot.empty()) takeShot(screenshot);
            eng.Frame(static_cast<float>(now - last));
            last = now;
            if (eng.input().keyDown(engine::Key::Escape)) break;
            if (eng.input().keyDown(engine::Key::R)) eng.RequestSceneLoad(scene);
            if (eng.input().keyDown(engine::Key::F12))
                takeShot(fmt::format("deepline-screenshot-{}-{}.png", getpid(), ++shots));
            if (lastFrame) break;
            // A windowed autoplay shows the result for two seconds, then quits.
            if (autoplay && !limited && player.finished() && eng.time() >= player.doneTime() + 2.0) break;
        }
        if (!screenshot.empty()) screenshotFailed = !gl->lastScreenshotOk();
    }
    if (screenshotFailed) {
        fmt::print(stderr, "deepline: {}\n", gl->lastScreenshotError());
        return 4;
    }
    if (!screenshot.empty()) fmt::print("deepline: screenshot written to {}\n", screenshot);
    if (autoplay) {
        if (!player.finished()) {
            fmt::print("deepline: autoplay: the race was not decided within {} frames\n", eng.frameCount());
            return 5;
        }
        const LevelManager* manager = LevelManager::Instance();
        fmt::print("deepline: race over: {} on level {} after {:.2f} s\n",
                   player.result() == "win" ? "you win" : "you lose", manager ? manager->level() : 0,
                   player.raceSeconds());
    }
    fmt::print("deepline: scene '{}' ran {} frames ({:.2f} s of game time), {} objects\n", scene,
               eng.frameCount(), eng.time(), eng.scene().objects().size());
    return 0;
}
