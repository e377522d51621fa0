/*
 * Counts scenes and presents, and while m_build is set also fills m_frame and m_frame2D through
 * one shared builder.
 */
#include "engine/render/NullRenderDevice.h"

#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"

namespace engine {

void NullRenderDevice::RenderScene(Scene& scene) {
    // Counted even with building off.
    ++m_scenes;
    if (m_build) m_builder.Build(scene, Camera::MainOf(scene), Vec2(0.0f), m_frame);
}

void NullRenderDevice::Present(Scene& scene) {
    ++m_presents;
    if (m_build) {
        Engine& e = scene.engine();
        m_builder.Build2D(e.drawList2D(), e.screenWidth(), e.screenHeight(), m_frame2D);
    }
}

}  // namespace engine
