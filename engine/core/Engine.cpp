/*
 * Runs the game frame by frame and owns the state that the static facades reach through g_current.
 * Frame samples input, runs the physics steps that are due, then updates, routines, late updates
 * and drawing, and leaves scene clearing and loading to its end. Random numbers come from one run
 * seed, which seeds the default stream and from which named streams derive their own. The Random
 * facade needs an Engine to exist.
 */
#include "engine/core/Engine.h"

#include <chrono>

#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Registration.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/RenderTypes.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiTypes.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}

// Turns raw reports into one state per frame with at most one edge in it, so a press and release
// between two frames takes two samples to show: pressed and held, then released.
void InputState::Sample() {
    if (m_releasePending) {
        // The second frame of a latched tap. Edges that came since stay for the next sample.
        m_releasePending = false;
        m_pressed = false;
        m_released = true;
        m_held = false;
    } else if (!m_held && !m_rawHeld && m_rawDown) {
        // Pressed and released again between two frames: one frame held at the press position.
        m_pressed = true;
        m_released = false;
        m_held = true;
        m_position = m_rawDownPosition;
        m_releasePending = true;
        m_rawDown = m_rawUp = false;
    } else if (m_held && m_rawHeld && m_rawUp) {
        // Released and pressed again between two frames: the release first, the press next frame.
        m_pressed = false;
        m_released = true;
        m_held = false;
        m_position = m_rawPosition;
        // m_rawDown stays set, so if the new press also ends before the next sample, the tap
        // branch above still shows it.
        m_rawUp = false;
    } else {
        m_pressed = m_rawHeld && !m_held;
        m_released = !m_rawHeld && m_held;
        m_held = m_rawHeld;
        m_position = m_rawPosition;
        m_rawDown = m_rawUp = false;
    }
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        m_keysDown[i] = m_rawKeys[i];
        m_rawKeys[i] = false;
    }
}

Engine::Engine(EngineOptions options)
    : m_options(std::move(options)),
      m_screenWidth(m_options.screenWidth),
      m_screenHeight(m_options.screenHeight) {
    RegisterEngineTypes();
    m_previous = g_current;
    g_current = this;
    uint64_t seed = m_options.seed
                        ? m_options.seed
                        : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Reseed(seed);
    m_settings =
        std::make_unique<SettingsStore>(m_options.settingsPath == ":memory:" ? std::string()
                                        : m_options.settingsPath.empty()     ? SettingsStore::DefaultPath()
                                                                             : m_options.settingsPath);
    m_assets = std::make_unique<AssetStore>(m_options.assetsDir);
    RegisterRenderBuiltins(*m_assets);
    m_scene = std::make_unique<Scene>(*this);
    m_drawList = std::make_unique<DrawList2D>();
    m_audio = std::make_unique<AudioSystem>();
    SetScreenSize(m_screenWidth, m_screenHeight);
}

Engine::~Engine() {
    // The scene goes first, while this engine is still current and its audio, assets and settings
    // exist for any teardown code that uses them.
    m_scene.reset();
    m_audio.reset();
    m_assets.reset();
    m_settings.reset();
    if (g_current == this) g_current = m_previous;
}

Engine* Engine::Current() {
    return g_current;
}

void Engine::SetScreenSize(int w, int h) {
    m_screenWidth = w > 0 ? w : 1;
    m_screenHeight = h > 0 ? h : 1;
    if (!m_orientationFixed)
        m_orientation =
            m_screenHeight >= m_screenWidth ? DeviceOrientation::Portrait : DeviceOrientation::LandscapeLeft;
}

void Engine::Vibrate() {
    ++m_vibrations;
    m_lastVibration = m_time;
}

void Engine::RequestSceneLoad(std::string name) {
    m_pendingScene = std::move(name);
}

void Engine::Reseed(uint64_t seed) {
    m_seed = seed;
    m_random.Seed(seed);
    m_streams.clear();
}

// The reference stays valid while other streams are added, but Reseed and LoadSceneNow empty the
// map, so fetch it again after either.
RandomStream& Engine::stream(std::string_view name) {
    auto it = m_streams.find(name);
    if (it == m_streams.end())
        it = m_streams.emplace(std::string(name), RandomStream(RandomStream::DeriveSeed(m_seed, name))).first;
    return it->second;
}

// The default stream is not reset here, so only draws from named streams repeat. Exceptions other
// than AssetError pass to the caller.
bool Engine::LoadSceneNow(const std::string& name) {
    m_streams.clear();  // a level played again draws the same numbers
    m_scene->Clear();
    m_contentError.clear();
    m_clearForContentError = false;
    try {
        m_assets->LoadSceneInto(name, *m_scene);
        return true;
    } catch (const AssetError& e) {
        m_lastError = e.what();
        Log::Error("{}", e.what());
        return false;
    }
}

void Engine::ReportBrokenContent(const std::string& error) {
    Log::Error("{}", error);
    m_lastError = error;
    if (!m_contentError.empty()) return;  // the first cause is the one shown
    m_contentError = error;
    // The clear waits for the end of the frame, as the caller may be running inside this scene.
    m_clearForContentError = true;
}

void Engine::DrawContentError() {
    const float margin = 24;
    const float w = static_cast<float>(m_screenWidth), h = static_cast<float>(m_screenHeight);
    LabelStyle title;
    title.fontSize = 28;
    title.bold = true;
    title.alignment = TextAlignment::LowerCenter;
    Gui::Label(Rect{margin, margin, w - 2 * margin, h * 0.3f}, "The level cannot be loaded", title);
    LabelStyle body;
    body.fontSize = 16;
    body.wrap = true;
    body.color = Color(1.0f, 0.8f, 0.6f, 1.0f);
    body.alignment = TextAlignment::UpperLeft;
    Gui::Label(Rect{margin, h * 0.3f + margin + 16, w - 2 * margin, h * 0.7f - 2 * margin - 16},
               m_contentError, body);
}

void Engine::Frame(float dt) {
    if (onBeginFrame) onBeginFrame();
    if (!(dt >= 0)) dt = 0;  // also catches NaN
    if (dt > kMaxFrameTime) dt = kMaxFrameTime;
    if (m_paused) dt = 0;
    m_unscaledDeltaTime = dt;
    m_deltaTime = dt * m_timeScale;
    m_time += m_deltaTime;
    ++m_frame;

    m_drawList->Clear();
    // 1. input
    m_input.Sample();
    Scene& s = *m_scene;
    // 2. starts
    s.RunStarts();
    // 3. physics steps
    if (!s.editMode()) {
        // A frame of 0.05 s from an empty accumulator runs two steps and carries about 0.01 s
        // over. The 1e-7 slack lets a sum that rounding left just short still count as a full
        // step.
        m_accumulator += m_deltaTime;
        constexpr double step = kFixedDeltaTime;
        int steps = 0;
        while (m_accumulator + 1e-7 >= step && steps < kMaxStepsPerFrame) {
            m_accumulator -= step;
            ++steps;
            // Counted before the step runs, so time() inside it gives the step's end: 0.02 s in
            // the first.
            ++m_fixedSteps;
            m_inPhysicsStep = true;
            if (onFixedStep) onFixedStep();
            s.RunPhysicsStep(kFixedDeltaTime);
            m_inPhysicsStep = false;
        }
        // The cap of 18 is reached only with a time scale above 1: at scale 2 a frame of 1/3 s
        // would need 33 steps, so the rest is dropped.
        if (steps == kMaxStepsPerFrame) m_accumulator = 0;  // never spiral behind
        if (m_accumulator < 0) m_accumulator = 0;
    }
    // 4. updates
    s.RunUpdates();
    // 5. routines
    s.RunRoutines();
    // 6. late update, rendering, gui
    s.RunLateUpdates();
    if (m_render) m_render->RenderScene(s);
    s.RunDrawGui();
    if (!m_contentError.empty()) DrawContentError();
    if (m_render) m_render->Present(s);
    // 7. end of frame
    m_audio->Update(m_time, m_paused);
    m_input.ClearPointerEvents();
    s.EndOfFrame();
    // Comes before a requested load, so it empties the broken scene and not the new one.
    if (m_clearForContentError) {
        m_clearForContentError = false;
        m_scene->Clear();
    }
    if (m_pendingScene) {
        std::string name = std::move(*m_pendingScene);
        // Emptied before loading, so a request made during the load is kept for the next frame.
        m_pendingScene.reset();
        LoadSceneNow(name);
    }
}

// Uses time(), so routines started inside a physics step see the fixed clock.
double RoutineClockTime() {
    return g_current ? g_current->time() : 0.0;
}
bool RoutineClockInPhysicsStep() {
    return g_current && g_current->inPhysicsStep();
}
uint64_t RoutineClockFrame() {
    return g_current ? g_current->frameCount() : 0;
}

// ---- Random ----

int RandomStream::Range(int min, int max) {
    // An empty range returns without drawing, so the stream does not advance.
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(m_g);
}

float RandomStream::Range(float min, float max) {
    // Both ends included: scale a 24-bit integer draw over [0, 2^24].
    std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
    // A float holds every integer up to 2^24 exactly, so both 0 and 1 can come up; a draw of 2^23
    // gives 0.5.
    float u = static_cast<float>(d(m_g)) / static_cast<float>(1u << 24);
    return min + (max - min) * u;
}

Vec3 RandomStream::onUnitSphere() {
    // Three independent normal values have no preferred direction, so scaling them to length 1
    // spreads points evenly over the sphere. Near-zero vectors are redrawn to avoid dividing by
    // almost nothing.
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (;;) {
        Vec3 v(n(m_g), n(m_g), n(m_g));
        float len = glm::length(v);
        if (len > 1e-6f) return v / len;
    }
}

namespace {
uint64_t SplitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
}  // namespace

// The mix is one-to-one, so for the same run seed and name, different salts give different seeds.
uint64_t RandomStream::DeriveSeed(uint64_t runSeed, std::string_view name, uint64_t salt) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a of the name
    // The cast keeps bytes above 127 from hashing differently where char is signed.
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return SplitMix(SplitMix(runSeed ^ SplitMix(h)) ^ salt);
}

int Random::Range(int min, int max) {
    return Engine::Current()->defaultStream().Range(min, max);
}
float Random::Range(float min, float max) {
    return Engine::Current()->defaultStream().Range(min, max);
}
Vec3 Random::onUnitSphere() {
    return Engine::Current()->defaultStream().onUnitSphere();
}
void Random::InitState(uint64_t seed) {
    Engine::Current()->Reseed(seed);
}

// ---- engine types ----

void RegisterEngineTypes() {
    // Runs for every Engine constructed, so the same types are registered again each time.
    TypeRegistry& r = TypeRegistry::Instance();
    r.Register<Object>("Object");
    r.Register<SceneObject, Object>("SceneObject");
    r.Register<Component, Object>("Component");
    r.Register<Asset, Object>("Asset");
    r.Register<AudioClip, Asset>("AudioClip");
    RegisterRenderTypes();
    RegisterPhysicsTypes();
    RegisterUiTypes();
}

}  // namespace engine
