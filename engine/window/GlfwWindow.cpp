/*
 * Opens a desktop window with a GL 3.3 core context through GLFW and feeds its input to the
 * engine. CreateGlfwWindow starts the library, creates the window and makes its context current,
 * then hands it to a GlfwWindow, whose destructor closes both. GLFW runs the callbacks inside
 * PollEvents: button edges go straight to the engine, while key presses collect in m_keys and are
 * passed on afterwards. Each poll ends by sending the pointer's current state as well.
 */
#include <GLFW/glfw3.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/window/PlatformWindow.h"

namespace engine {

namespace {

class GlfwWindow : public PlatformWindow {
public:
    GlfwWindow(GLFWwindow* w) : m_window(w) {
        // GLFW takes plain function pointers, so the lambdas capture nothing and find this object
        // through the window's user pointer. It must be set before a callback can run.
        glfwSetWindowUserPointer(w, this);
        glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int) {
            // Releases and auto-repeats are dropped, so a key held down counts as one press.
            if (action != GLFW_PRESS) return;
            auto* self = static_cast<GlfwWindow*>(glfwGetWindowUserPointer(win));
            self->OnKey(key);
        });
        glfwSetWindowFocusCallback(w, [](GLFWwindow* win, int focused) {
            static_cast<GlfwWindow*>(glfwGetWindowUserPointer(win))->m_focused = focused != 0;
        });
        // Button edges go to the engine as they come, so a click shorter than a frame is latched
        // by its input sampling instead of being lost between two polls.
        glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int) {
            auto* self = static_cast<GlfwWindow*>(glfwGetWindowUserPointer(win));
            // WaitEvents runs the callbacks too, but m_polling is null then, so the edge is
            // skipped here; the next PollEvents still reads whether the button is down.
            if (button != GLFW_MOUSE_BUTTON_LEFT || !self->m_polling || action == GLFW_REPEAT) return;
            self->m_polling->input().SetRawPointer(self->Cursor(), action == GLFW_PRESS);
        });
        // The focus callback reports only changes, so the starting state is asked for once.
        m_focused = glfwGetWindowAttrib(w, GLFW_FOCUSED) != 0;
    }
    ~GlfwWindow() override {
        // The window goes before the library that owns it. glfwTerminate shuts GLFW down for the
        // whole process, so no other GLFW window can outlive this one.
        glfwDestroyWindow(m_window);
        glfwTerminate();
    }

    bool hasWindow() const override { return true; }

    void PollEvents(Engine& engine) override {
        m_polling = &engine;
        glfwPollEvents();
        m_polling = nullptr;
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(m_window, &fw, &fh);
        // A minimised window can report a 0 by 0 framebuffer; the engine then keeps its last size.
        if (fw > 0 && fh > 0 && (fw != engine.screenWidth() || fh != engine.screenHeight()))
            engine.SetScreenSize(fw, fh);
        Vec2 p = Cursor();
        bool held = glfwGetMouseButton(m_window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
        // No callback follows cursor movement, so this sample is what moves the pointer between
        // button edges.
        engine.input().SetRawPointer(p, held);
        // m_keys holds flags, not counts: several presses of a key between two polls reach the
        // engine as one. Clearing them afterwards keeps a press from being sent again next time.
        for (int i = 0; i < static_cast<int>(Key::Count); ++i)
            if (m_keys[i]) engine.input().PressKey(static_cast<Key>(i));
        std::fill(std::begin(m_keys), std::end(m_keys), false);
    }

    void WaitEvents(double seconds) override { glfwWaitEventsTimeout(seconds); }
    void SwapBuffers() override { glfwSwapBuffers(m_window); }
    bool ShouldClose() const override { return glfwWindowShouldClose(m_window) != 0; }
    bool focused() const override { return m_focused; }
    int width() const override {
        int w, h;
        glfwGetFramebufferSize(m_window, &w, &h);
        return w;
    }
    int height() const override {
        int w, h;
        glfwGetFramebufferSize(m_window, &w, &h);
        return h;
    }
    double Now() const override { return glfwGetTime(); }

private:
    void OnKey(int key) {
        switch (key) {
            case GLFW_KEY_ESCAPE:
                m_keys[static_cast<int>(Key::Escape)] = true;
                break;
            case GLFW_KEY_R:
                m_keys[static_cast<int>(Key::R)] = true;
                break;
            case GLFW_KEY_F12:
                m_keys[static_cast<int>(Key::F12)] = true;
                break;
            case GLFW_KEY_SPACE:
                m_keys[static_cast<int>(Key::Space)] = true;
                break;
            case GLFW_KEY_ENTER:
                m_keys[static_cast<int>(Key::Enter)] = true;
                break;
            default:
                break;
        }
    }

    // The cursor in pixels from the bottom-left (window coordinates run from the top-left).
    Vec2 Cursor() const {
        int fw = 0, fh = 0, ww = 0, wh = 0;
        glfwGetFramebufferSize(m_window, &fw, &fh);
        glfwGetWindowSize(m_window, &ww, &wh);
        double cx = 0, cy = 0;
        glfwGetCursorPos(m_window, &cx, &cy);
        // Framebuffer pixels per window unit, which differ on high-density screens. With a 540x960
        // window and a 1080x1920 framebuffer both factors are 2, so a cursor at (100, 60) becomes
        // (200, 1800).
        double sx = ww > 0 ? static_cast<double>(fw) / ww : 1.0,
               sy = wh > 0 ? static_cast<double>(fh) / wh : 1.0;
        return Vec2(static_cast<float>(cx * sx), static_cast<float>((wh - cy) * sy));
    }

    GLFWwindow* m_window;
    Engine* m_polling = nullptr;  // the engine being fed while events are polled
    bool m_focused = true;
    bool m_keys[static_cast<int>(Key::Count)] = {};
};

}  // namespace

bool DisplayAvailable() {
    // Either an X11 or a Wayland display will do; a variable set to an empty string counts as
    // absent.
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<PlatformWindow> CreateGlfwWindow(const WindowOptions& o, std::string* error) {
    // GLFW allows this before glfwInit, so failures of the initialisation itself are logged too.
    glfwSetErrorCallback([](int code, const char* text) { Log::Info("window: {} ({})", text, code); });
    if (!glfwInit()) {
        if (error) *error = "no display for a window";
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWmonitor* monitor = nullptr;
    int w = o.width > 0 ? o.width : 540, h = o.height > 0 ? o.height : 960;
    // Fullscreen takes the primary monitor's current mode in place of the requested size. With no
    // monitor, the pointer stays null and an ordinary window opens.
    if (o.fullscreen) {
        monitor = glfwGetPrimaryMonitor();
        if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr) {
            w = mode->width;
            h = mode->height;
        }
    }
    GLFWwindow* win = glfwCreateWindow(w, h, o.title.c_str(), monitor, nullptr);
    if (!win) {
        if (error) *error = "cannot open a window with an OpenGL 3.3 core context";
        // No GlfwWindow exists yet to shut the library down, so it is done here.
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(win);
    // Applies to the current context, hence after the call above; each swap then waits for a
    // vertical refresh.
    glfwSwapInterval(1);
    return std::make_unique<GlfwWindow>(win);
}

}  // namespace engine
