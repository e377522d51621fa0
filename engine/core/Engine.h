#pragma once
// The running engine: time, input, screen, random numbers, settings, assets and
// the active scene, and the frame loop that drives them.
//
// The static facades (Time, Input, Screen, Random, Device, Settings, Scenes) read
// the current engine, the one constructed last and not yet destroyed, so tests
// make their own engine.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace engine {

class SettingsStore;
class AssetStore;
class AudioSystem;
class DrawList2D;

// Orientation of the device, as the platform reports it.
enum class DeviceOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    FaceUp,
    FaceDown
};

enum class Key { Escape, R, F12, Space, Enter, Count };

// One change of the raw pointer while it is held or as it is released, in the order the host
// or script reported it (see InputState::pointerEvents).
struct PointerEvent {
    Vec2 position{0.0f};
    bool held = false;  // false: the release, at `position`
    uint64_t seq = 0;   // 1 for the first event of the engine, then counting up
};

// A random number stream of its own: draws from one never move another's.
class RandomStream {
public:
    RandomStream() = default;
    explicit RandomStream(uint64_t seed) : m_g(seed) {}
    void Seed(uint64_t seed) { m_g.seed(seed); }
    // An integer in [min, max); min when the range is empty.
    int Range(int min, int max);
    // A float in [min, max], both ends included.
    float Range(float min, float max);
    float value() { return Range(0.0f, 1.0f); }
    Vec3 onUnitSphere();
    std::mt19937_64& generator() { return m_g; }

    // The seed of the stream called `name` (with an optional number such as a level's) in a run
    // seeded with `runSeed`: the same three give the same stream on every machine.
    static uint64_t DeriveSeed(uint64_t runSeed, std::string_view name, uint64_t salt = 0);

private:
    std::mt19937_64 m_g;
};

// The pointer and keys as sampled at the start of a frame.
class InputState {
public:
    bool held() const { return m_held; }
    bool pressed() const { return m_pressed; }
    bool released() const { return m_released; }
    Vec2 position() const { return m_position; }
    bool keyDown(Key k) const { return m_keysDown[static_cast<int>(k)]; }

    // Raw state as a backend or a test script reports it; applied at the next sample.
    // Edges between two samples are latched: a press and release that both fall between
    // two frames (a quick tap) is seen as held and pressed for one frame at the press
    // position, then released the next; a release and new press between two frames is
    // seen as released for one frame, then pressed.
    //
    // While a script owns the pointer (SetScripted), reports through SetRawPointer (a window's
    // real cursor) are ignored and the script reports through ScriptPointer.
    void SetRawPointer(Vec2 position, bool held) {
        if (m_scripted) return;
        Report(position, held);
    }
    void ScriptPointer(Vec2 position, bool held) { Report(position, held); }
    void SetScripted(bool scripted) { m_scripted = scripted; }
    bool scripted() const { return m_scripted; }

    // Every raw pointer report while held, and each release, since the end of the last frame,
    // oldest first, each with a sequence number that only grows (repeats of the same report
    // are left out). A reader that must see every point of a stroke (the drawing panel) keeps
    // the last number it took and reads in its physics steps and its update; the engine
    // empties the list at the end of every frame.
    const std::vector<PointerEvent>& pointerEvents() const { return m_events; }
    void ClearPointerEvents() { m_events.clear(); }

    void PressKey(Key k) { m_rawKeys[static_cast<int>(k)] = true; }
    Vec2 rawPosition() const { return m_rawPosition; }
    bool rawHeld() const { return m_rawHeld; }

    void Sample();

private:
    void Report(Vec2 position, bool held) {
        if (held || m_rawHeld) {
            bool same =
                !m_events.empty() && m_events.back().held == held && m_events.back().position == position;
            if (!same) m_events.push_back({position, held, ++m_seq});
        }
        if (held && !m_rawHeld) {
            m_rawDown = true;
            m_rawDownPosition = position;
        }
        if (!held && m_rawHeld) m_rawUp = true;
        m_rawPosition = position;
        m_rawHeld = held;
    }

    std::vector<PointerEvent> m_events;
    uint64_t m_seq = 0;
    bool m_scripted = false;
    Vec2 m_rawPosition{0.0f}, m_position{0.0f}, m_rawDownPosition{0.0f};
    bool m_rawHeld = false, m_held = false, m_pressed = false, m_released = false;
    bool m_rawDown = false, m_rawUp = false;  // edges since the last sample
    bool m_releasePending = false;            // a latched tap releases on the next sample
    bool m_rawKeys[static_cast<int>(Key::Count)] = {};
    bool m_keysDown[static_cast<int>(Key::Count)] = {};
};

// What draws a frame; the GL device and the null device implement it.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Draws the scene (after OnLateUpdate).
    virtual void RenderScene(Scene& scene) = 0;
    // Draws what OnDrawGui queued and shows the frame.
    virtual void Present(Scene& scene) = 0;
};

struct EngineOptions {
    std::string assetsDir;     // folder holding Scenes/, Resources/, ...
    std::string settingsPath;  // empty: $XDG_DATA_HOME/deepline/settings.json
    uint64_t seed = 0;         // 0: seeded from the clock
    int screenWidth = 540;
    int screenHeight = 960;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // One frame of `dt` seconds of real time (clamped to 1/3 s, then scaled).
    void Frame(float dt);
    uint64_t frameCount() const { return m_frame; }

    Scene& scene() { return *m_scene; }
    AssetStore& assets() { return *m_assets; }
    SettingsStore& settings() { return *m_settings; }
    InputState& input() { return m_input; }
    // Sound: the null device until the executable sets a real one.
    AudioSystem& audio() { return *m_audio; }
    // Paused (the window is in the background): frames still draw, but game time stands still
    // and the sound is silent.
    bool paused() const { return m_paused; }
    void SetPaused(bool p) { m_paused = p; }
    Layers& layers() { return m_layers; }
    // Screen-space quads of this frame (UI, labels); emptied at the start of each frame.
    DrawList2D& drawList2D() { return *m_drawList; }
    // The default stream (Random's facade draws from it).
    std::mt19937_64& random() { return m_random.generator(); }
    RandomStream& defaultStream() { return m_random; }
    // The run's seed (the option's, or the clock's when it was 0; Random::InitState sets it).
    uint64_t seed() const { return m_seed; }
    // A named stream of the run, created on first use from the run's seed and its name, and
    // started afresh at every scene load: what draws from one never moves the others.
    RandomStream& stream(std::string_view name);
    // A new stream of its own, seeded from the run's seed, `name` and `salt` (a level, say).
    RandomStream MakeStream(std::string_view name, uint64_t salt = 0) const {
        return RandomStream(RandomStream::DeriveSeed(m_seed, name, salt));
    }
    // Sets the run's seed: the default stream is seeded with it, the named ones start afresh.
    void Reseed(uint64_t seed);
    const EngineOptions& options() const { return m_options; }

    // Time. Inside a physics step deltaTime is the step's 0.02 s and time the fixed-step
    // clock's (the step's end: steps x 0.02 s), which trails the frame's time by less than a
    // step; elsewhere they are the frame's.
    float deltaTime() const { return m_inPhysicsStep ? kFixedDeltaTime : m_deltaTime; }
    float unscaledDeltaTime() const { return m_unscaledDeltaTime; }
    double time() const { return m_inPhysicsStep ? fixedTime() : m_time; }
    double frameTime() const { return m_time; }
    // The fixed-step clock: physics steps run so far times 0.02 s.
    double fixedTime() const { return static_cast<double>(m_fixedSteps) * kFixedDeltaTime; }
    uint64_t fixedStepCount() const { return m_fixedSteps; }
    // How far the frame's time lies past the last step, in steps: 0 to 1. A visual that moves in
    // the steps can show itself this far on from its last step's pose towards its next.
    float stepFraction() const { return static_cast<float>(m_accumulator / kFixedDeltaTime); }
    bool inPhysicsStep() const { return m_inPhysicsStep; }
    float timeScale() const { return m_timeScale; }
    void SetTimeScale(float s) { m_timeScale = s < 0 ? 0 : s; }
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
    // Steps one frame may run: the longest frame's worth and one more for the remainder.
    static constexpr int kMaxStepsPerFrame = static_cast<int>(kMaxFrameTime / kFixedDeltaTime) + 2;

    // Screen.
    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    void SetScreenSize(int w, int h);
    DeviceOrientation orientation() const { return m_orientation; }
    // Set by the platform; follows the screen's shape until then.
    void SetOrientation(DeviceOrientation o) {
        m_orientation = o;
        m_orientationFixed = true;
    }

    // Device.
    void Vibrate();
    int vibrations() const { return m_vibrations; }
    double lastVibrationTime() const { return m_lastVibration; }

    // Scene loading: done at the end of the frame. Returns false (with the error logged and
    // kept in lastError) when the scene cannot be loaded; the scene is left empty then.
    void RequestSceneLoad(std::string name);
    bool LoadSceneNow(const std::string& name);
    const std::string& lastError() const { return m_lastError; }
    void SetLastError(std::string e) { m_lastError = std::move(e); }

    // Content the running scene cannot do without failed to load (a level template, say): the
    // error is logged and kept, the scene is cleared at the end of the frame, and from then on
    // the engine shows the message on screen instead of a scene that cannot be played. A
    // headless run reads contentError() and stops. Loading a scene starts afresh.
    void ReportBrokenContent(const std::string& error);
    const std::string& contentError() const { return m_contentError; }

    void SetRenderBackend(RenderBackend* backend) { m_render = backend; }
    RenderBackend* renderBackend() const { return m_render; }

    // Called once per frame before anything else (the window backend polls here).
    std::function<void()> onBeginFrame;
    // Called at the start of every physics step, before the components' OnPhysicsStep, with
    // time() the step's time: a script that must act on the race's clock (autoplay) acts here.
    std::function<void()> onFixedStep;

private:
    void DrawContentError();
    EngineOptions m_options;
    Engine* m_previous = nullptr;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<AssetStore> m_assets;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<DrawList2D> m_drawList;
    std::unique_ptr<AudioSystem> m_audio;
    bool m_paused = false;
    InputState m_input;
    Layers m_layers;
    RandomStream m_random;
    uint64_t m_seed = 0;
    std::map<std::string, RandomStream, std::less<>> m_streams;
    RenderBackend* m_render = nullptr;

    uint64_t m_frame = 0;
    double m_time = 0;
    float m_deltaTime = 0, m_unscaledDeltaTime = 0, m_timeScale = 1;
    double m_accumulator = 0;
    uint64_t m_fixedSteps = 0;
    bool m_inPhysicsStep = false;
    int m_screenWidth, m_screenHeight;
    DeviceOrientation m_orientation = DeviceOrientation::Portrait;
    bool m_orientationFixed = false;
    int m_vibrations = 0;
    double m_lastVibration = -1;
    std::optional<std::string> m_pendingScene;
    std::string m_lastError;
    std::string m_contentError;
    bool m_clearForContentError = false;
};

// ---- facades over the current engine ----

struct Time {
    static float deltaTime() { return Engine::Current()->deltaTime(); }
    static float unscaledDeltaTime() { return Engine::Current()->unscaledDeltaTime(); }
    static double time() { return Engine::Current()->time(); }
    static float fixedDeltaTime() { return Engine::kFixedDeltaTime; }
    static float timeScale() { return Engine::Current()->timeScale(); }
    static void SetTimeScale(float s) { Engine::Current()->SetTimeScale(s); }
    static uint64_t frameCount() { return Engine::Current()->frameCount(); }
};

struct Input {
    static bool PointerHeld() { return Engine::Current()->input().held(); }
    static bool PointerPressed() { return Engine::Current()->input().pressed(); }
    static bool PointerReleased() { return Engine::Current()->input().released(); }
    static Vec2 PointerPosition() { return Engine::Current()->input().position(); }
    static bool KeyDown(Key k) { return Engine::Current()->input().keyDown(k); }
};

struct Screen {
    static int width() { return Engine::Current()->screenWidth(); }
    static int height() { return Engine::Current()->screenHeight(); }
    static DeviceOrientation orientation() { return Engine::Current()->orientation(); }
};

struct Device {
    static void Vibrate() { Engine::Current()->Vibrate(); }
};

// The default stream of the current engine; Stream(name) gives one of its named streams.
struct Random {
    // An integer in [min, max); min when the range is empty.
    static int Range(int min, int max);
    // A float in [min, max], both ends included.
    static float Range(float min, float max);
    static float value() { return Range(0.0f, 1.0f); }
    static Vec3 onUnitSphere();
    // Reseeds the run (Engine::Reseed): the default stream and every named stream.
    static void InitState(uint64_t seed);
    static RandomStream& Stream(std::string_view name) { return Engine::Current()->stream(name); }
};

struct Scenes {
    static void Load(const std::string& name) { Engine::Current()->RequestSceneLoad(name); }
    static const std::string& ActiveName() { return Engine::Current()->scene().name(); }
    static void ReloadActive() { Load(ActiveName()); }
};

// Object helpers on the current scene.
inline void Destroy(SceneObject* o) {
    if (o && o->scene()) o->scene()->Destroy(o);
}
inline void Destroy(Component* c) {
    if (c && c->scene()) c->scene()->Destroy(c);
}
inline void DestroyNow(SceneObject* o) {
    if (o && o->scene()) o->scene()->DestroyNow(o);
}
inline void KeepAcrossLoads(SceneObject* o) {
    if (o && o->scene()) o->scene()->KeepAcrossLoads(o);
}

}  // namespace engine
