#pragma once
// The render device for logic tests and headless runs without pixels: it draws nothing.
// With building switched on it still prepares every frame's draw commands (what the GL
// device would submit), so their count and cost can be checked without a GL context.
#include "engine/core/Engine.h"
#include "engine/render/FrameBuilder.h"

namespace engine {

class NullRenderDevice : public RenderBackend {
public:
    void RenderScene(Scene& scene) override;
    void Present(Scene& scene) override;

    void SetBuildFrames(bool b) { m_build = b; }
    const FrameData& frame() const { return m_frame; }
    const FrameData& frame2D() const { return m_frame2D; }
    int scenesRendered() const { return m_scenes; }
    int framesPresented() const { return m_presents; }

private:
    bool m_build = false;
    FrameBuilder m_builder;
    FrameData m_frame, m_frame2D;
    int m_scenes = 0, m_presents = 0;
};

}  // namespace engine
