// The browser host: the page's canvas with a WebGL 2 context, touch and mouse as the
// engine's pointer, the drawing buffer kept at the canvas's CSS size times the device pixel
// ratio, pause while the page is hidden or a phone is held sideways (the page shows a "turn
// your phone" notice then), the engine's vibrations on the browser's vibration motor where it
// has one, the sound output opened at the first touch, the loss and return of the GL
// context, and the frames stopped while nothing moves (SleepUntilEvent) until the next event.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"
#include "engine/window/PlatformWindow.h"

namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

bool g_sleeping = false;
bool g_woken = false;

// Every event the game hears: the frames go on (and start again if they sleep).
void Heard() {
    g_woken = true;
    WakeFromSleep();
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
    Heard();
    return EM_FALSE;
}

void EnableExtensions(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) {
    emscripten_webgl_enable_extension(context, "KHR_parallel_shader_compile");
}

class WebHost : public PlatformWindow {
public:
    explicit WebHost(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : m_context(context) {
        FollowCanvasSize();
        emscripten_set_touchstart_callback(kCanvas, this, true, OnTouch);
        emscripten_set_touchmove_callback(kCanvas, this, true, OnTouch);
        emscripten_set_touchend_callback(kCanvas, this, true, OnTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, true, OnTouch);
        emscripten_set_mousedown_callback(kCanvas, this, true, OnMouse);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnMouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnKey);
        emscripten_set_visibilitychange_callback(this, true, OnVisibility);
        emscripten_set_webglcontextlost_callback(kCanvas, this, true, OnContextLost);
        emscripten_set_webglcontextrestored_callback(kCanvas, this, true, OnContextRestored);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnResize);
        EmscriptenVisibilityChangeEvent v{};
        if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) m_visible = !v.hidden;
    }

    bool hasWindow() const override { return true; }

    void Attach(Engine& engine) override {
        m_engine = &engine;
        // Page code never runs destructors, so every save is copied to the browser's storage
        // at once (the page's script coalesces the copies).
        engine.settings().SetOnSaved([] {
            EM_ASM({
                if (Module.deeplineSyncStorage) Module.deeplineSyncStorage();
            });
        });
        engine.SetScreenSize(m_width, m_height);
    }

    void PollEvents(Engine& engine) override {
        if (FollowCanvasSize()) engine.SetScreenSize(m_width, m_height);
        m_sideways =
            EM_ASM_INT({ return Module.deeplineSideways && Module.deeplineSideways() ? 1 : 0; }) != 0;
        if (engine.vibrations() != m_vibrations) {
            m_vibrations = engine.vibrations();
            EM_ASM({
                if (navigator.vibrate) try {
                        navigator.vibrate(40);
                    } catch (e) {
                    }
            });
        }
        for (int i = 0; i < static_cast<int>(Key::Count); ++i)
            if (m_keys[i]) engine.input().PressKey(static_cast<Key>(i));
        std::fill(std::begin(m_keys), std::end(m_keys), false);
    }

    void WaitEvents(double) override {}  // the browser calls back; nothing may block
    void SwapBuffers() override {}       // the browser shows the frame when the callback returns
    bool ShouldClose() const override { return false; }
    bool focused() const override { return m_visible && !m_sideways; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    double Now() const override { return emscripten_get_now() / 1000.0; }

    bool contextLost() const override { return m_lost; }
    bool TakeContextRestored() override {
        if (!m_restored) return false;
        m_restored = false;
        emscripten_webgl_make_context_current(m_context);
        EnableExtensions(m_context);
        return true;
    }

private:
    // Sizes the drawing buffer to the canvas's CSS size times the device pixel ratio; true
    // when it changed.
    bool FollowCanvasSize() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        double ratio = emscripten_get_device_pixel_ratio();
        if (!(ratio > 0)) ratio = 1;
        int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
        int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
        m_cssWidth = cssW > 0 ? cssW : 1;
        m_cssHeight = cssH > 0 ? cssH : 1;
        // Where the canvas sits in the page: mouse moves are followed on the whole window.
        m_cssLeft = EM_ASM_DOUBLE({ return document.getElementById('canvas').getBoundingClientRect().left; });
        m_cssTop = EM_ASM_DOUBLE({ return document.getElementById('canvas').getBoundingClientRect().top; });
        if (w == m_width && h == m_height) return false;
        emscripten_set_canvas_element_size(kCanvas, w, h);
        m_width = w;
        m_height = h;
        return true;
    }

    // CSS pixels from the canvas's top-left to drawing-buffer pixels from its bottom-left.
    Vec2 ToPixels(double x, double y) const {
        return {static_cast<float>(x * m_width / m_cssWidth),
                static_cast<float>((m_cssHeight - y) * m_height / m_cssHeight)};
    }

    void Pointer(Vec2 p, bool held) {
        if (held) OpenSound();
        if (m_engine) m_engine->input().SetRawPointer(p, held);
    }

    // The sound output is opened at the first touch, click or key, inside the event: a page
    // may start its sound only then, and opening it costs the start-up a long task.
    void OpenSound() {
        if (m_soundOpened || !m_engine) return;
        m_soundOpened = true;
        m_engine->audio().MoveToDevice(CreateAudioDevice(true));
    }

    // The first finger down is the pointer until it lifts; other fingers are ignored.
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
        Heard();
        auto* self = static_cast<WebHost*>(user);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            Vec2 p = self->ToPixels(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (self->m_touch >= 0) continue;
                self->m_touch = t.identifier;
                self->Pointer(p, true);
            } else if (t.identifier == self->m_touch) {
                bool lifted = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
                if (lifted) self->m_touch = -1;
                self->Pointer(p, !lifted);
            }
        }
        return EM_TRUE;  // no scrolling, no zoom, no emulated mouse events
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
        Heard();
        auto* self = static_cast<WebHost*>(user);
        if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) self->m_mouseHeld = true;
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && !self->m_mouseHeld) return EM_FALSE;
        bool held = type != EMSCRIPTEN_EVENT_MOUSEUP;
        if (!held) self->m_mouseHeld = false;
        self->Pointer(self->ToPixels(static_cast<double>(e->clientX) - self->m_cssLeft,
                                     static_cast<double>(e->clientY) - self->m_cssTop),
                      held);
        return EM_TRUE;
    }

    static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
        Heard();
        auto* self = static_cast<WebHost*>(user);
        std::string code = e->code;
        Key k = Key::Count;
        if (code == "KeyR")
            k = Key::R;
        else if (code == "Space")
            k = Key::Space;
        else if (code == "Enter")
            k = Key::Enter;
        if (k == Key::Count) return EM_FALSE;  // the browser keeps its own keys
        self->OpenSound();
        self->m_keys[static_cast<int>(k)] = true;
        return EM_TRUE;
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        Heard();
        static_cast<WebHost*>(user)->m_visible = !e->hidden;
        return EM_FALSE;
    }

    static EM_BOOL OnContextLost(int, const void*, void* user) {
        Log::Warning("web: the GL context was lost; waiting for it to come back");
        Heard();
        static_cast<WebHost*>(user)->m_lost = true;
        return EM_TRUE;  // asks the browser to restore it
    }

    static EM_BOOL OnContextRestored(int, const void*, void* user) {
        Log::Info("web: the GL context is back; uploading again");
        Heard();
        auto* self = static_cast<WebHost*>(user);
        self->m_lost = false;
        self->m_restored = true;
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE m_context;
    Engine* m_engine = nullptr;
    int m_width = 0, m_height = 0;
    double m_cssWidth = 1, m_cssHeight = 1, m_cssLeft = 0, m_cssTop = 0;
    long m_touch = -1;
    bool m_mouseHeld = false;
    bool m_visible = true;
    bool m_sideways = false;  // a phone held in landscape: paused behind the page's notice
    int m_vibrations = 0;     // the engine's vibration count already passed on
    bool m_lost = false, m_restored = false;
    bool m_soundOpened = false;
    bool m_keys[static_cast<int>(Key::Count)] = {};
};

}  // namespace

std::unique_ptr<PlatformWindow> CreateWebHost(std::string* error) {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.stencil = EM_TRUE;
    a.antialias = EM_FALSE;
    // Only the extensions the device uses are switched on (all of them, the default, is a
    // tenth of a second at start-up): the programs built in the background.
    a.enableExtensionsByDefault = EM_FALSE;
    // Reading the canvas back from page script (the browser tests) needs the buffer kept.
    a.preserveDrawingBuffer = EM_ASM_INT({ return Module.preserveDrawingBuffer ? 1 : 0; });
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kCanvas, &a);
    if (ctx <= 0) {
        if (error) *error = "this browser gives no WebGL 2 context";
        return nullptr;
    }
    emscripten_webgl_make_context_current(ctx);
    EnableExtensions(ctx);
    return std::make_unique<WebHost>(ctx);
}

// The desktop hosts do not exist in a browser.
std::unique_ptr<PlatformWindow> CreateGlfwWindow(const WindowOptions&, std::string* error) {
    if (error) *error = "no desktop window in a browser";
    return nullptr;
}
std::unique_ptr<PlatformWindow> CreateOffscreenContext(int, int, std::string* error) {
    if (error) *error = "no offscreen GL context in a browser";
    return nullptr;
}
bool DisplayAvailable() {
    return false;
}

void SleepUntilEvent() {
    if (g_sleeping) return;
    g_sleeping = true;
    emscripten_pause_main_loop();
}

void WakeFromSleep() {
    if (!g_sleeping) return;
    g_sleeping = false;
    emscripten_resume_main_loop();
}

bool WokenSinceLastFrame() {
    const bool woken = g_woken;
    g_woken = false;
    return woken;
}

}  // namespace engine
#endif
