#pragma once
// The running game as one heap-held object: host, render device, engine, autoplay and the
// frame loop. Native main runs it to the end; the web entry hands it to the browser, which
// calls Step once per animation frame (its stack is unwound before the first frame, so
// nothing a frame uses may live in main's locals).
#include <memory>
#include <string>
#include <vector>

#include "Autoplay.h"
#include "engine/core/Engine.h"

namespace engine {
class PlatformWindow;
class GlRenderDevice;
class NullRenderDevice;
}  // namespace engine

struct AppConfig {
    std::string scene = "Game";
    std::string screenshot;
    int level = -1;  // as shown to the player, 1 for the first; below 1: the stored one
    int frames = 600;
    bool framesGiven = false;  // --frames was on the command line
    float dt = 1.0f / 60.0f;
    // Headless frame times jitter: frame i lasts dt * e^(dtJitter * u_i), u_i uniform in
    // [-1, 1] from a generator of its own (FrameTimes); 0 keeps every frame at dt.
    float dtJitter = 0.0f;
    bool headless = false;
    bool fullscreen = false;
    bool autoplay = false;
    int width = 540, height = 960;
};

// The frame times of a headless run: dt, or dt jittering as AppConfig::dtJitter says, the
// same sequence on every machine (it draws from a generator of its own, never the game's).
class FrameTimes {
public:
    FrameTimes(float dt, float jitter, uint64_t seed = 1);
    float Next();

private:
    float m_dt, m_jitter;
    uint64_t m_state;
};

class App {
public:
    // An autoplay without --frames, headless or in a window: the longest race, and how long the
    // result stays on screen before the run ends (a headless run's screenshot is of that last
    // frame; AutoplayOverAt).
    static constexpr double kMaxRaceSeconds = 600.0;
    static constexpr double kResultSeconds = 1.0;

    App(AppConfig config, engine::EngineOptions options, Autoplay player);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the host (the page's canvas in a browser; a window when there is a display;
    // the offscreen context when pixels are wanted; else none), the render device and the
    // engine, installs the framework and loads the scene. 0 when ready, else the exit
    // status, with the error printed.
    int Start();
    // Start one step at a time, for a host that must have control back between steps (a
    // browser draws the page and takes input between two tasks): -1 while steps are left,
    // else what Start returns. In a browser the render device's programs are built while
    // the later steps run, and the step that waits for them gives control back until they are.
    int StartStep();
    bool started() const { return m_startStep == kStarted; }
    // Runs to the end: every frame of a headless run, or the window's loop. Then Finish.
    int Run();
    // The frames of a headless run without Finish: 0, or 2 when the level's content broke (the
    // error printed).
    int RunHeadlessFrames();
    // One frame of a windowed run (paused while the host is in the background); false once
    // the run should end.
    bool Step();
    // Prints the screenshot and autoplay results; the exit status.
    int Finish();

    bool windowed() const { return m_windowed; }
    engine::Engine& engine() { return *m_engine; }
    engine::PlatformWindow* host() { return m_host.get(); }
    const Autoplay& autoplay() const { return m_player; }
    // Replaces the render device after the GL context was lost and restored: the old
    // device's objects are gone with the old context; the new one uploads on first use.
    void ResetRenderDevice();
    // Sets the device aside while the GL context is lost (frames are not run then).
    void DropRenderDevice();

private:
    // The steps of Start, in order.
    enum StartSteps {
        kHostStep,
        kDeviceStep,
        kEngineStep,
        kAudioStep,
        kFrameworkStep,
        kPreloadStep,
        kProgramsStep,
        kSceneStep,
        kFirstFrameStep,
        kStarted
    };
    // Loads one more of the templates the scene and its level will use into the asset cache;
    // false once none is left.
    bool PreloadOne();
    bool MakeDevice(bool checkProgramsLater = false);
    // An autoplay's run is over at game time `time`: kResultSeconds after its result.
    bool AutoplayOverAt(double time) const;
    void TakeScreenshot(const std::string& path);

    AppConfig m_config;
    engine::EngineOptions m_options;
    std::unique_ptr<engine::PlatformWindow> m_host;
    std::unique_ptr<engine::GlRenderDevice> m_gl;
    std::unique_ptr<engine::NullRenderDevice> m_null;
    std::unique_ptr<engine::Engine> m_engine;
    Autoplay m_player;
    int m_startStep = kHostStep;
    std::vector<std::string> m_preload;        // templates left to load ahead of the scene
    std::vector<std::string> m_preloadAssets;  // shared assets left to load ahead of it
    bool m_preloadListed = false;
    bool m_windowed = false;
    bool m_frameworkInstalled = false;
    bool m_screenshotFailed = false;
    bool m_limited = false;
    double m_last = 0;
    int m_shots = 0;
};
