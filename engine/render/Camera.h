#pragma once
// A camera: orthographic or perspective, looking along its transform's forward (+z).
//
// Viewport coordinates run from (0, 0) at the bottom-left of the view to (1, 1) at the
// top-right; screen coordinates are pixels from the bottom-left. The z of a converted
// point is its distance in front of the camera along the view direction, in world units.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Scene;

class Camera : public Component {
public:
    bool orthographic() const { return m_orthographic; }
    void SetOrthographic(bool o) { m_orthographic = o; }
    // Half the view's height in world units (orthographic).
    float orthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float s) { m_orthographicSize = s; }
    // Vertical field of view in degrees (perspective).
    float fieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float f) { m_fieldOfView = f; }
    float nearClipPlane() const { return m_near; }
    void SetNearClipPlane(float n) { m_near = n; }
    float farClipPlane() const { return m_far; }
    void SetFarClipPlane(float f) { m_far = f; }
    Color backgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(Color c) { m_backgroundColor = c; }

    // The screen this camera draws to (the engine's screen).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Vec3 WorldToViewportPoint(Vec3 world) const;

    // "Is this point's viewport height above `height`?" for many points of one frame: the
    // camera's placement and screen are read once when it is made, then each test is a dot
    // product and a comparison (orthographic: one world-space threshold along the view's up
    // direction). It answers as WorldToViewportPoint(p).y > height does.
    class ViewportHeightTest {
    public:
        bool Above(Vec3 world) const {
            const float up = glm::dot(m_up, world);
            if (m_orthographic) return up > m_threshold;
            const float depth = glm::dot(m_forward, world) - m_forwardAtCamera;
            return ((up - m_upAtCamera) / (depth * m_tanHalf)) * 0.5f + 0.5f > m_height;
        }
        // False only when no point of the box mn..mx can be Above: a cheap first test for a
        // group of points. Orthographic, the up distance is largest at one corner; perspective,
        // the viewport height over a box in front of the camera is largest at a corner too (a
        // box reaching the camera's plane may hold anything). The box is grown a little so
        // that rounding never rules out a point on its surface.
        bool MayBeAboveIn(Vec3 mn, Vec3 mx) const;

    private:
        friend class Camera;
        Vec3 m_up{0.0f}, m_forward{0.0f};
        float m_threshold = 0, m_upAtCamera = 0, m_forwardAtCamera = 0, m_tanHalf = 1, m_height = 0;
        bool m_orthographic = true;
    };
    ViewportHeightTest AboveViewportHeight(float height) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 vp) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;

    // World to camera space (x right, y up, z forward).
    Mat4 worldToCameraMatrix() const;
    // Camera space to GL clip space.
    Mat4 projectionMatrix() const;

    // The scene's main camera: the first enabled camera tagged "MainCamera", else the first
    // enabled camera; null when there is none.
    static Camera* main();
    static Camera* MainOf(Scene& scene);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Camera>& t);

private:
    bool m_orthographic = true;
    float m_orthographicSize = 5.0f;
    float m_fieldOfView = 60.0f;
    float m_near = 0.3f;
    float m_far = 1000.0f;
    Color m_backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // The view matrix of the last placement it was computed for (conversions run per object).
    mutable Mat4 m_viewFor{0.0f};
    mutable Mat4 m_view{1.0f};
};

}  // namespace engine
