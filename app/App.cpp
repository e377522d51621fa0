#include "App.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/settings/SettingsStore.h"
#include "engine/window/PlatformWindow.h"
#include "framework/core/installers/InstallFramework.h"
#include "game/level_flow/LevelManager.h"

FrameTimes::FrameTimes(float dt, float jitter, uint64_t seed)
    : m_dt(dt), m_jitter(jitter), m_state(seed * 0x9e3779b97f4a7c15ull + 0x2545f4914f6cdd1dull) {}

float FrameTimes::Next() {
    if (!(m_jitter > 0.0f)) return m_dt;
    // xorshift64*: a sequence of its own, the same everywhere.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    const uint64_t r = m_state * 0x2545f4914f6cdd1dull;
    const double u = static_cast<double>(r >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    return static_cast<float>(static_cast<double>(m_dt) * std::exp(static_cast<double>(m_jitter) * u));
}

App::App(AppConfig config, engine::EngineOptions options, Autoplay player)
    : m_config(std::move(config)), m_options(std::move(options)), m_player(std::move(player)) {}

App::~App() {
    // The framework is disposed before the engine it stands on.
    if (m_frameworkInstalled) Tavok::Core::ShutdownFramework();
}

int App::Start() {
    int status = -1;
    while (status < 0) status = StartStep();
    return status;
}

int App::StartStep() {
    const AppConfig& c = m_config;
    switch (m_startStep) {
        case kHostStep: {
#ifdef __EMSCRIPTEN__
            // In a browser the host is the page's canvas, always.
            std::string err;
            m_host = engine::CreateWebHost(&err);
            if (!m_host) {
                fmt::print(stderr, "deepline: {}\n", err);
                return 3;
            }
#else
            // The host: a window when there is a display, else the offscreen context when pixels
            // are wanted, else nothing at all.
            if (!c.headless && engine::DisplayAvailable()) {
                engine::WindowOptions wo;
                wo.width = c.width;
                wo.height = c.height;
                wo.fullscreen = c.fullscreen;
                std::string err;
                m_host = engine::CreateGlfwWindow(wo, &err);
                if (!m_host) fmt::print(stderr, "deepline: {}; running headless\n", err);
            }
            if (!m_host && !c.screenshot.empty()) {
                std::string err;
                m_host = engine::CreateOffscreenContext(c.width, c.height, &err);
                if (!m_host) {
                    fmt::print(stderr, "deepline: {}\n", err);
                    return 3;
                }
            }
#endif
            m_windowed = m_host && m_host->hasWindow();
            if (m_windowed) {
                m_options.screenWidth = m_host->width();
                m_options.screenHeight = m_host->height();
            }
            break;
        }
        case kDeviceStep:
            m_null = std::make_unique<engine::NullRenderDevice>();
#ifdef __EMSCRIPTEN__
            // The programs are checked once the steps up to kProgramsStep have run.
            if (m_host && !MakeDevice(true)) return 3;
#else
            if (m_host && !MakeDevice()) return 3;
#endif
            break;
        case kEngineStep:
            m_engine = std::make_unique<engine::Engine>(m_options);
            m_engine->SetRenderBackend(m_gl ? static_cast<engine::RenderBackend*>(m_gl.get()) : m_null.get());
            break;
        case kAudioStep: {
            engine::Engine& eng = *m_engine;
#ifndef __EMSCRIPTEN__
            // Sound in a window; a headless run is silent and says so once. (A browser's host opens
            // the sound at the page's first touch.)
            eng.audio().SetDevice(engine::CreateAudioDevice(m_windowed));
#endif
            // An autoplay owns the pointer from the first frame: the window's real cursor is not heard.
            if (c.autoplay) eng.input().SetScripted(true);
            eng.onBeginFrame = [this] {
                if (m_windowed) m_host->PollEvents(*m_engine);
                if (m_config.autoplay) m_player.Step(*m_engine);
            };
            if (c.autoplay) eng.onFixedStep = [this] { m_player.FixedStep(*m_engine); };
            if (m_host) m_host->Attach(eng);
            if (c.level >= 1) LevelManager::SelectLevel(c.level);
            break;
        }
        case kFrameworkStep:
            // The framework installs itself before the first scene, and is disposed at exit.
            Tavok::Core::InstallFramework(*m_engine);
            m_frameworkInstalled = true;
            break;
        case kPreloadStep:
            if (PreloadOne()) return -1;
            break;
        case kProgramsStep:
            if (m_gl) {
                try {
                    if (!m_gl->ProgramsReady()) return -1;  // the driver is still building them
                } catch (const std::exception& e) {
                    fmt::print(stderr, "deepline: {}\n", e.what());
                    return 3;
                }
            }
            break;
        case kSceneStep:
            if (!m_engine->LoadSceneNow(c.scene))
                return 2;  // the error is on the console (and in the log) already
            m_limited = c.framesGiven || !c.screenshot.empty();
            if (m_host) m_last = m_host->Now();
            break;
        case kFirstFrameStep:
#ifdef __EMSCRIPTEN__
            // In a browser the scene's first frame (its starts: the level laid out, the text's
            // atlases baked) runs as a task of its own, drawn nowhere; the next, the first one
            // shown, has the uploads and the drawing.
            if (m_gl && m_config.screenshot.empty()) {
                m_engine->SetRenderBackend(m_null.get());
                m_engine->Frame(m_config.dt);
                m_engine->SetRenderBackend(m_gl.get());
                if (m_host) m_last = m_host->Now();
            }
#endif
            break;
        default:
            return 0;
    }
    ++m_startStep;
    return m_startStep == kStarted ? 0 : -1;
}

namespace {

// Every template a scene file names ({"template": "Prefabs/..."}) and every shared asset
// ({"asset": "Sounds/..."}), each in the order they appear.
void CollectReferences(const nlohmann::json& j, std::vector<std::string>& templates,
                       std::vector<std::string>& assets) {
    if (j.is_object()) {
        auto add = [&j](const char* key, std::vector<std::string>& out) {
            if (auto t = j.find(key); t != j.end() && t->is_string()) {
                const std::string& name = t->get_ref<const std::string&>();
                if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
            }
        };
        add("template", templates);
        add("asset", assets);
        for (const auto& [key, value] : j.items()) CollectReferences(value, templates, assets);
    } else if (j.is_array()) {
        for (const auto& value : j) CollectReferences(value, templates, assets);
    }
}

}  // namespace

// The scene's shared assets (its sounds decoded, ...), then its templates and the stored level's,
// are read and built into the asset cache one a step, so that loading the scene and its first
// frame find them there. Only a cache is warmed: what fails here is left for the scene's own
// load to report.
bool App::PreloadOne() {
    engine::AssetStore& assets = m_engine->assets();
    if (!m_preloadListed) {
        m_preloadListed = true;
        std::ifstream in(assets.SceneFile(m_config.scene));
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
        if (!scene.is_discarded()) CollectReferences(scene, m_preload, m_preloadAssets);
        const int level = m_engine->settings().GetInt(LevelManager::kLevelKey, 0);
        m_preload.push_back(LevelManager::kLevelPrefix + std::to_string(level));
        std::reverse(m_preload.begin(), m_preload.end());  // taken from the back
        std::reverse(m_preloadAssets.begin(), m_preloadAssets.end());
    }
    while (!m_preloadAssets.empty()) {
        std::string path = std::move(m_preloadAssets.back());
        m_preloadAssets.pop_back();
        try {
            assets.LoadAssetOrThrow(path, nullptr);
        } catch (const std::exception&) {
            continue;  // reported where the scene loads it
        }
        return true;
    }
    while (!m_preload.empty()) {
        std::string path = std::move(m_preload.back());
        m_preload.pop_back();
        try {
            if (!assets.TemplateExists(path)) continue;
            assets.LoadTemplateOrThrow(path);
        } catch (const std::exception&) {
            continue;  // reported where the scene loads it
        }
        return true;
    }
    return false;
}

bool App::MakeDevice(bool checkProgramsLater) {
    try {
        m_gl = std::make_unique<engine::GlRenderDevice>(!m_windowed, checkProgramsLater);
    } catch (const std::exception& e) {
        fmt::print(stderr, "deepline: {}\n", e.what());
        return false;
    }
    if (m_windowed) m_gl->SetSwap([this] { m_host->SwapBuffers(); });
    return true;
}

void App::DropRenderDevice() {
    if (m_engine) m_engine->SetRenderBackend(m_null.get());
    m_gl.reset();
}

void App::ResetRenderDevice() {
    m_gl.reset();
    if (!MakeDevice()) return;
    if (m_engine) m_engine->SetRenderBackend(m_gl.get());
}

void App::TakeScreenshot(const std::string& path) {
    if (m_gl) m_gl->RequestScreenshot(path);
}

int App::Run() {
    if (!m_windowed) {
        if (int status = RunHeadlessFrames()) return status;
    } else {
        while (Step()) {
        }
    }
    return Finish();
}

bool App::AutoplayOverAt(double time) const {
    return m_config.autoplay && m_player.finished() && time >= m_player.doneTime() + kResultSeconds;
}

int App::RunHeadlessFrames() {
    engine::Engine& eng = *m_engine;
    const float dt = m_config.dt;
    FrameTimes times(m_config.dt, m_config.dtJitter, eng.seed());
    // Without --frames an autoplay runs until a second after the result is on screen (the
    // screenshot, if any, is of that last frame), or ten minutes of game time at most.
    const bool untilResult = m_config.autoplay && !m_config.framesGiven;
    const double frameLimit = untilResult ? std::ceil(kMaxRaceSeconds / dt) : m_config.frames;
    const int frames = frameLimit >= INT_MAX ? INT_MAX : static_cast<int>(frameLimit);
    const bool wantShot = m_gl && !m_config.screenshot.empty();
    for (int i = 0; i < frames; ++i) {
        const float step = times.Next();
        bool resultShown = untilResult && AutoplayOverAt(eng.time() + step);
        bool last = i == frames - 1 || resultShown;
        if (wantShot && last) TakeScreenshot(m_config.screenshot);
        eng.Frame(step);
        // Content that cannot be loaded (a broken level template) ends a headless run; the
        // error was logged (and shown) where it was found.
        if (!eng.contentError().empty()) return 2;
        if (last) break;
        if (!untilResult && m_config.autoplay && m_player.finished() && m_config.screenshot.empty()) break;
    }
    if (wantShot) m_screenshotFailed = !m_gl->lastScreenshotOk();
    return 0;
}

bool App::Step() {
    engine::Engine& eng = *m_engine;
    if (m_host->ShouldClose()) return false;
    if (m_host->contextLost()) {
        if (m_gl) DropRenderDevice();
    } else if (m_host->TakeContextRestored()) {
        ResetRenderDevice();
    }
    if (!m_host->focused() || !m_gl) {
        // Paused while the window is in the background (or the GL context is lost): one frame
        // shows the paused notice, then none until the focus comes back.
        if (!eng.paused()) {
            eng.SetPaused(true);
            if (m_gl) eng.Frame(0.0f);
        }
        m_host->PollEvents(eng);
        m_host->WaitEvents(0.1);
        m_last = m_host->Now();
        return true;
    }
    eng.SetPaused(false);
    double now = m_host->Now();
    bool lastFrame = m_limited && static_cast<int>(eng.frameCount()) + 1 >= m_config.frames;
    if (lastFrame && !m_config.screenshot.empty()) TakeScreenshot(m_config.screenshot);
    eng.Frame(static_cast<float>(now - m_last));
    m_last = now;
    if (eng.input().keyDown(engine::Key::Escape)) return false;
    if (eng.input().keyDown(engine::Key::R)) eng.RequestSceneLoad(m_config.scene);
    if (eng.input().keyDown(engine::Key::F12))
        TakeScreenshot(fmt::format("deepline-screenshot-{}-{}.png", getpid(), ++m_shots));
    if (lastFrame) return false;
    if (!m_limited && AutoplayOverAt(eng.time())) return false;
    return true;
}

int App::Finish() {
    engine::Engine& eng = *m_engine;
    if (m_windowed && !m_config.screenshot.empty() && m_gl) m_screenshotFailed = !m_gl->lastScreenshotOk();
    if (m_screenshotFailed) {
        // A write that failed was logged by the device; a frame that never drew one was not.
        if (m_gl->lastScreenshotError().empty())
            fmt::print(stderr, "deepline: no screenshot was taken for {}\n", m_config.screenshot);
        return 4;
    }
    if (!m_config.screenshot.empty() && !m_gl) {
        fmt::print(stderr, "deepline: no screenshot written to {}: there is no GL device to draw it\n",
                   m_config.screenshot);
        return 4;
    }
    if (!m_config.screenshot.empty()) fmt::print("deepline: screenshot written to {}\n", m_config.screenshot);
    int status = 0;
    if (m_config.autoplay) {
        const LevelManager* manager = LevelManager::Instance();
        status = m_player.Report(manager ? manager->levelNumber() : 0);
    }
    fmt::print("deepline: scene '{}' ran {} frames ({:.2f} s of game time), {} objects\n", m_config.scene,
               eng.frameCount(), eng.time(), eng.scene().objects().size());
    std::fflush(stdout);
    return status;
}
