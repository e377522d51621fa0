#pragma once
// What the main loop needs from its host: a GL context to draw into, the frame shown,
// pointer and keys fed into the engine, the screen's size and focus, and a clock.
// A window (GLFW), the offscreen context (EGL, no display) and the page's canvas in a
// browser (WebHost.cpp) implement it.
#include <memory>
#include <string>

namespace engine {

class Engine;

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool visible = true;
    std::string title = "Deepline";
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    // False for the offscreen context (its frames go into a framebuffer object).
    virtual bool hasWindow() const = 0;
    // Feeds the engine: pointer (pixels from the bottom-left), keys, screen size.
    virtual void PollEvents(Engine& engine) = 0;
    // Blocks up to `seconds` for an event (used while paused).
    virtual void WaitEvents(double seconds) = 0;
    virtual void SwapBuffers() = 0;
    virtual bool ShouldClose() const = 0;
    virtual bool focused() const = 0;
    // Framebuffer size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Seconds since some fixed moment.
    virtual double Now() const = 0;

    // The engine the host feeds, once it exists (a host whose events arrive between frames
    // passes them on at once, so a press and release between two frames both reach it).
    virtual void Attach(Engine& engine) {}
    // The GL context was taken away (a browser may do that); nothing can be drawn until it
    // is restored.
    virtual bool contextLost() const { return false; }
    // True once after the context came back: every GL object must be made anew.
    virtual bool TakeContextRestored() { return false; }
};

// A window with a GL 3.3 core context made current; null (with `error` set) when there is
// no display or no suitable context.
std::unique_ptr<PlatformWindow> CreateGlfwWindow(const WindowOptions& options, std::string* error = nullptr);
// An offscreen GL 3.3 core context through EGL on Mesa's surfaceless platform, made
// current; null (with `error` set) when it cannot be had.
std::unique_ptr<PlatformWindow> CreateOffscreenContext(int width, int height, std::string* error = nullptr);
// The page's canvas (element id "canvas") with a WebGL 2 context made current, fed by touch,
// mouse and keys; null (with `error` set) when the browser gives no WebGL 2. Web build only.
std::unique_ptr<PlatformWindow> CreateWebHost(std::string* error = nullptr);
// True when a display server is named in the environment.
bool DisplayAvailable();

#ifdef __EMSCRIPTEN__
// The browser's frame loop stops until the page's next event for the game: a touch, a click
// or mouse move, a key, a change of the window's size or the page's visibility, the GL
// context lost or back, or WakeFromSleep. For a game with nothing moving on screen.
void SleepUntilEvent();
// Starts the frames again if they sleep.
void WakeFromSleep();
// True once after any such event since the last call (the frames go on for a while then).
bool WokenSinceLastFrame();
#endif

}  // namespace engine
