/*
 * Provides a GL 3.3 core context with no window or surface, using EGL on Mesa's surfaceless
 * platform. CreateOffscreenContext acquires display, API, context and current binding in that
 * order, releasing what it already holds when a step fails. The resulting object owns display and
 * context, reports a fixed size and constant focus, and ignores event and swap calls.
 */
#include <epoxy/egl.h>

#include <chrono>

#include "engine/core/Engine.h"
#include "engine/window/PlatformWindow.h"

namespace engine {

namespace {

class OffscreenContext : public PlatformWindow {
public:
    OffscreenContext(EGLDisplay d, EGLContext c, int w, int h)
        : m_display(d), m_context(c), m_width(w), m_height(h) {}
    ~OffscreenContext() override {
        // A context that is still current is only marked for deletion, so it is unbound first.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglTerminate(m_display);
    }
    bool hasWindow() const override { return false; }
    void PollEvents(Engine& engine) override {}
    void WaitEvents(double) override {}
    void SwapBuffers() override {}
    bool ShouldClose() const override { return false; }
    bool focused() const override { return true; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    double Now() const override {
        using namespace std::chrono;
        // The steady clock never runs backwards; its starting point is arbitrary, so only
        // differences between two readings mean anything.
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

private:
    EGLDisplay m_display;
    EGLContext m_context;
    int m_width, m_height;
};

}  // namespace

std::unique_ptr<PlatformWindow> CreateOffscreenContext(int width, int height, std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<PlatformWindow> {
        if (error) *error = std::string("offscreen GL: ") + what;
        return nullptr;
    };
    // Client extensions are queried without a display, so this can come before one is obtained.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return fail("EGL has no surfaceless platform");
    EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) return fail("no surfaceless display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) return fail("eglInitialize failed");
    // EGL defaults to OpenGL ES, so desktop GL must be bound before the context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(dpy);
        return fail("no desktop OpenGL through EGL");
    }
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    // Without a surface to match, no framebuffer config is chosen.
    EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (ctx == EGL_NO_CONTEXT) {
        eglTerminate(dpy);
        return fail("cannot create an OpenGL 3.3 core context");
    }
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        eglDestroyContext(dpy, ctx);
        eglTerminate(dpy);
        return fail("cannot make the context current");
    }
    return std::make_unique<OffscreenContext>(dpy, ctx, width, height);
}

}  // namespace engine
