#pragma once
// An offscreen GL context (EGL, no display) and a GL device wired into a test harness.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/window/PlatformWindow.h"
#include "support/Harness.h"

// First line of a test that draws through the offscreen context: the wasm tests run under
// node, which has no GL (the web build's drawing is tested in a browser, tests/web).
#ifdef __EMSCRIPTEN__
#define DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL() \
    GTEST_SKIP() << "no offscreen GL context under node; the page's tests draw in a browser"
#else
#define DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL() static_cast<void>(0)
#endif

namespace support {

class OffscreenGl {
public:
    explicit OffscreenGl(Harness& h) {
        std::string err;
        m_context = engine::CreateOffscreenContext(h.engine().screenWidth(), h.engine().screenHeight(), &err);
        if (!m_context) {
            ADD_FAILURE() << err;
            return;
        }
        m_device = std::make_unique<engine::GlRenderDevice>(true);
        h.engine().SetRenderBackend(m_device.get());
        m_engine = &h.engine();
    }
    ~OffscreenGl() {
        if (m_engine) m_engine->SetRenderBackend(nullptr);
        m_device.reset();
        m_context.reset();
    }
    bool ok() const { return m_device != nullptr; }
    engine::GlRenderDevice& device() { return *m_device; }

private:
    std::unique_ptr<engine::PlatformWindow> m_context;
    std::unique_ptr<engine::GlRenderDevice> m_device;
    engine::Engine* m_engine = nullptr;
};

// An orthographic main camera at (0, 0, -10) showing 10 world units of height.
inline engine::Camera* AddOrthoCamera(engine::Scene& s, engine::Color background = {0, 0, 0, 1}) {
    engine::SceneObject* o = s.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition({0, 0, -10});
    auto* c = o->AddComponent<engine::Camera>();
    c->SetOrthographic(true);
    c->SetOrthographicSize(5);
    c->SetBackgroundColor(background);
    return c;
}

inline ::testing::AssertionResult Near(engine::Color32 got, engine::Color32 want, int tol = 3) {
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ") want (" << int(want.r)
           << ", " << int(want.g) << ", " << int(want.b) << ")";
}

// Adds its quads to the frame's 2D list in OnDrawGui, as the UI does.
class QuadPainter : public engine::Component {
public:
    std::vector<engine::Quad2D> quads;
    void OnDrawGui() override {
        for (const engine::Quad2D& q : quads) engine::Engine::Current()->drawList2D().Add(q);
    }
};

}  // namespace support
