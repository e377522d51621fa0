// The browser runs the frames: one App::Step per animation frame, none while the game waits
// on the player with nothing moving (until the page has an event). The page's script learns
// of the first frame drawn and of the end of a run, and can read a small summary of the
// game's state (its tests and its loading screen use it).
// The scene's render scale follows the time between frames (RenderScale), unless the page
// fixes it (deepline.html?--scene-scale=0.5).
#ifdef __EMSCRIPTEN__
#include "WebMain.h"

#include <emscripten/emscripten.h>
#include <emscripten/heap.h>
#include <malloc.h>

#include <nlohmann/json.hpp>
#include <string>

#include "App.h"
#include "engine/core/SceneObject.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/PlatformWindow.h"
#include "engine/window/RenderScale.h"
#include "game/level_flow/LevelManager.h"
#include "game/vehicles/PlayerController.h"

namespace {

App* g_app = nullptr;  // never freed: page code never runs destructors
bool g_firstFrameTold = false;

// The scene's scale: fixed by the page (0 < scale <= 1), or following the frame times.
struct SceneScale {
    double fixed = 0;
    double ratio = emscripten_get_device_pixel_ratio();
    engine::RenderScale follow{ratio};
    double last = 0;  // when the previous frame began (ms)

    SceneScale() {
        fixed = EM_ASM_DOUBLE({ return Module.deeplineSceneScale || 0; });
    }

    // The next frame follows a stop (the frames slept): the time between them is no frame time.
    void Rest() { last = 0; }

    void Frame(engine::Engine& eng) {
        auto* gl = dynamic_cast<engine::GlRenderDevice*>(eng.renderBackend());
        const double now = emscripten_get_now();
        const double seconds = last > 0 ? (now - last) / 1000.0 : 0.0;
        last = now;
        if (!gl) return;
        if (fixed > 0) {
            gl->SetSceneScale(static_cast<float>(fixed));
            return;
        }
        if (const double r = emscripten_get_device_pixel_ratio(); r != ratio) {
            ratio = r;
            follow.Reset(r);
        }
        // Paused frames (a hidden page, a phone held sideways) do not count.
        if (!eng.paused()) follow.Frame(seconds);
        gl->SetSceneScale(follow.scale());
    }
};
SceneScale* g_scale = nullptr;

void EndRun(int status) {
    emscripten_cancel_main_loop();
    EM_ASM(
        {
            if (Module.deeplineEnded) Module.deeplineEnded($0);
        },
        status);
}

// Start-up, one step a task (a message to the page's own window, not a timer, so no
// clamping): each step is short, so the page stays responsive and the loading screen is drawn
// while the game starts. Once started, the frames follow the display (animation frames).
void StartTask() {
    static bool immediate = false;
    if (!immediate) {
        immediate = true;
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    }
    const int status = g_app->StartStep();
    if (status < 0) return;
    if (status > 0) {
        EndRun(status);  // the step printed why; the page shows it
        return;
    }
    g_scale = new SceneScale;
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
}

// Nothing moves that the player waits on: the start card waiting for START (no finger down,
// no race, no result), or the game paused behind the page's notice. A scripted pointer (an
// autoplay) is never waited on.
bool Waiting(engine::Engine& eng) {
    if (eng.input().scripted() || eng.input().held() || eng.input().pressed() || eng.input().released())
        return false;
    if (eng.paused()) return true;
    const LevelManager* m = LevelManager::Instance();
    const PlayerController* p = PlayerController::Instance();
    return m && p && !p->MIsStartLevel() && m->result() == RaceResult::None;
}

// Once the game has been waiting this long, the frames stop until the page has an event
// (engine::SleepUntilEvent): a still start card costs the phone nothing.
constexpr double kSleepAfterSeconds = 2.0;
double g_waitingSince = -1;  // ms, or -1 while something moves

void BrowserFrame(void*) {
    if (!g_app->started()) {
        StartTask();
        return;
    }
    engine::Engine& eng = g_app->engine();
    g_scale->Frame(eng);
    if (!g_app->Step()) {
        EndRun(g_app->Finish());
        return;
    }
    if (!g_firstFrameTold && eng.frameCount() > 0) {
        g_firstFrameTold = true;
        EM_ASM({
            if (Module.deeplineFirstFrame) Module.deeplineFirstFrame();
        });
    }
    const double now = emscripten_get_now();
    if (!Waiting(eng) || engine::WokenSinceLastFrame()) {
        g_waitingSince = -1;
    } else if (g_waitingSince < 0) {
        g_waitingSince = now;
    } else if (now - g_waitingSince >= kSleepAfterSeconds * 1000.0) {
        g_waitingSince = -1;
        g_scale->Rest();
        engine::SleepUntilEvent();
    }
}

}  // namespace

void RunInBrowser(std::unique_ptr<App> app) {
    g_app = app.release();
    // A timer for the first call (an animation frame may wait for the page's first paint);
    // the start steps then switch to messages (StartTask).
    emscripten_set_main_loop_arg(BrowserFrame, nullptr, 1000, 1);
    __builtin_unreachable();
}

// Frames again for a while, as after an event (the page calls it when it comes back into view).
extern "C" EMSCRIPTEN_KEEPALIVE void deepline_wake() {
    engine::WakeFromSleep();
}

// The game's state as JSON: frame, screen, stored level, race state and result, the
// player's drill (vertex count and size of its mesh) and the buttons on screen, so a page
// script can see a stroke reshape the drill, find START and check nothing is cut off.
extern "C" EMSCRIPTEN_KEEPALIVE const char* deepline_state() {
    static std::string text;
    nlohmann::json j;
    if (!g_app) return "{}";
    engine::Engine& eng = g_app->engine();
    j["frame"] = eng.frameCount();
    j["time"] = eng.time();
    j["screen"] = {eng.screenWidth(), eng.screenHeight()};
    if (auto* gl = dynamic_cast<engine::GlRenderDevice*>(eng.renderBackend())) {
        j["sceneScale"] = gl->sceneScale();
        j["sceneSize"] = {gl->sceneDrawnSize().x, gl->sceneDrawnSize().y};
    }
    // The wasm memory (it only ever grows) and the part of it the allocator has handed out.
    struct mallinfo mi = mallinfo();
    j["memory"] = {{"heap", emscripten_get_heap_size()}, {"used", mi.uordblks}, {"top", mi.arena}};
    j["storedLevel"] = eng.settings().GetInt(LevelManager::kLevelKey, 0);
    j["storedLevelNumber"] = eng.settings().GetInt(LevelManager::kLevelNumberKey, 0);
    if (LevelManager* m = LevelManager::Instance()) {
        j["level"] = m->level();
        j["levelNumber"] = m->levelNumber();
        j["result"] = m->result() == RaceResult::Win ? "win" : m->result() == RaceResult::Lose ? "lose" : "";
    }
    if (PlayerController* p = PlayerController::Instance()) {
        j["started"] = p->MIsStartLevel();
        const auto& drills = p->drills();
        engine::SceneObject* drill = drills.empty() ? nullptr : drills.front().get();
        auto* filter = drill ? drill->GetComponent<engine::MeshFilter>() : nullptr;
        const engine::Mesh* mesh = filter ? filter->sharedMesh().get() : nullptr;
        if (mesh) {
            engine::Bounds b = mesh->bounds();
            j["drill"] = {{"vertices", mesh->vertices().size()}, {"size", {b.size().x, b.size().y}}};
        }
    }
    // Buttons on screen: their rectangles in drawing-buffer pixels from the bottom-left.
    for (const char* name : {"startButton", "nextButton", "restartButton", "retryButton"}) {
        engine::SceneObject* o = eng.scene().Find(name);
        auto* rect = o && o->activeInHierarchy() ? o->GetComponent<engine::RectTransform>() : nullptr;
        if (!rect) continue;
        engine::Rect r = rect->screenRect();
        j[name] = {r.x, r.y, r.width, r.height};
    }
    // Every button the player can touch now, named by its object (its label when unnamed).
    nlohmann::json buttons = nlohmann::json::array();
    for (const auto& o : eng.scene().objects()) {
        if (!o->activeInHierarchy() || !o->GetComponent<engine::Button>()) continue;
        auto* rect = o->GetComponent<engine::RectTransform>();
        if (!rect) continue;
        engine::Rect r = rect->screenRect();
        buttons.push_back({{"name", o->name()}, {"rect", {r.x, r.y, r.width, r.height}}});
    }
    j["buttons"] = buttons;
    text = j.dump();
    return text.c_str();
}
#endif
