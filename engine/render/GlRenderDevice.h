#pragma once
// The OpenGL 3.3 core render device (its shaders stay within what OpenGL ES 3.0 accepts).
//
// Needs a current GL context when constructed and used: a window's, or the offscreen
// one, in which case the device draws into a framebuffer object of the screen's size.
// Meshes and textures are uploaded when their version changes and freed a while after
// their last use.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/FrameImage.h"

namespace engine {

class DrawList2D;

class GlRenderDevice : public RenderBackend {
public:
    // `offscreen`: draw into an own framebuffer (no window). Throws std::runtime_error when
    // the context cannot run the device (shaders fail to build). With `checkProgramsLater` the
    // shader programs are only started here: the driver may build them in the background
    // (KHR_parallel_shader_compile), and they are checked by ProgramsReady or, at the latest,
    // by the first frame drawn (which then throws instead).
    explicit GlRenderDevice(bool offscreen, bool checkProgramsLater = false);
    ~GlRenderDevice() override;
    GlRenderDevice(const GlRenderDevice&) = delete;
    GlRenderDevice& operator=(const GlRenderDevice&) = delete;

    // True once the shader programs are built and checked; false while the driver is still
    // building them in the background. Throws std::runtime_error when one failed to build.
    bool ProgramsReady();

    void RenderScene(Scene& scene) override;
    void Present(Scene& scene) override;

    // Shows the finished frame (a window's buffer swap); called at the end of Present.
    void SetSwap(std::function<void()> swap) { m_swap = std::move(swap); }
    // The next Present writes its frame (scene and 2D list) to `path` as a PNG.
    void RequestScreenshot(std::string path) { m_screenshotPath = std::move(path); }
    // Result of the last screenshot: true when written; the error otherwise.
    bool lastScreenshotOk() const { return m_screenshotOk; }
    const std::string& lastScreenshotError() const { return m_screenshotError; }
    // The pixels of the frame drawn so far (call between RenderScene / Present and the swap,
    // or any time offscreen). A scene not yet drawn (see Present) is drawn first, whole.
    FrameImage ReadPixels();
    // The last Present's frame, kept when keepLastFrame is set.
    void SetKeepLastFrame(bool k) { m_keepLastFrame = k; }
    const FrameImage& lastFrame() const { return m_lastFrame; }

    // Off: every opaque sub-mesh is a draw of its own (see FrameBuilder::SetBatchMeshes).
    void SetBatchMeshes(bool on) { m_builder.SetBatchMeshes(on); }
    void SetMergeMasks(bool on) { m_builder.SetMergeMasks(on); }
    void SetFitMaskedLayers(bool on) { m_builder.SetFitMaskedLayers(on); }
    void SetReuseMaskPass(bool on) { m_builder.SetReuseMaskPass(on); }
    // Meshes, batches and textures uploaded and not yet evicted (each is dropped after 180
    // frames unused).
    size_t cachedUploads() const;
    // Off: every quad is drawn by the full quad program, masks shaped by geometry included (the
    // same pixels as the lean programs for plain quads and stencil-only masks).
    void SetLeanPrograms(bool on);
    // Off: the scene is drawn under opaque user interface too (see Present; the same pixels).
    void SetSkipUnderOpaqueUi(bool on) { m_skipUnderUi = on; }
    // The scene drawn at `scale` (0.25..1) of the screen's pixels in each direction into a
    // target of its own, then stretched over the screen; the 2D list is drawn on top at the full
    // size, so text and panels stay sharp. 1 (the default) draws the scene straight to the screen.
    void SetSceneScale(float scale);
    float sceneScale() const { return m_sceneScale; }
    // The size in pixels the last frame's scene was drawn at.
    glm::ivec2 sceneDrawnSize() const { return m_sceneDrawn; }
    // Draw calls and quads of the last frame (scene and 2D list).
    const FrameStats& stats() const { return m_stats; }
    // Rows at the bottom of the screen the last frame's scene was not drawn in.
    int sceneRowsSkipped() const { return m_rowsSkipped; }
    // Rows from the bottom a list's quads cover with opaque colour over the full width: a chain of
    // plain square quads starting at the bottom edge.
    static int OpaqueBottomRows(const DrawList2D& list, int width);
    static std::string RendererName();
    // Waits until the GL has finished every command so far (timing).
    void Finish() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    FrameBuilder m_builder;
    FrameData m_frame, m_frame2D;
    FrameStats m_stats;
    bool m_scenePending = false;
    bool m_skipUnderUi = true;
    int m_rowsSkipped = 0;
    glm::ivec2 m_sceneSize{0, 0};
    float m_sceneScale = 1.0f;
    glm::ivec2 m_sceneDrawn{0, 0};
    // Draws the built scene, leaving out `skipRows` rows at the bottom.
    void DrawScene(int width, int height, int skipRows);
    std::function<void()> m_swap;
    std::string m_screenshotPath;
    bool m_screenshotOk = false;
    std::string m_screenshotError;
    bool m_keepLastFrame = false;
    FrameImage m_lastFrame;
};

}  // namespace engine
