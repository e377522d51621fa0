/*
 * Converts points between world, viewport and screen space for a camera, and builds its view and
 * projection matrices. Screen conversions go through the viewport ones, which scale by the aspect
 * ratio and either the orthographic size or the tangent of half the field of view. The view matrix
 * is cached against the transform it was built from. Enabling and disabling enters the camera in
 * the scene's RenderWorld and takes it out, and the main camera is looked up there.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Registration.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderWorld.h"

namespace engine {

// Without a current engine both sizes are 1, so aspect() is 1.
int Camera::pixelWidth() const {
    Engine* e = Engine::Current();
    return e ? e->screenWidth() : 1;
}
int Camera::pixelHeight() const {
    Engine* e = Engine::Current();
    return e ? e->screenHeight() : 1;
}
float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Mat4 Camera::worldToCameraMatrix() const {
    const Mat4& world = transform().localToWorldMatrix();
    // The whole matrix is compared, so any change of placement recomputes the view.
    if (world == m_viewFor) return m_view;
    // Rigid part of the transform only: a scaled camera object does not scale the view. The
    // inverse of a rotation and a translation is the transposed rotation and the turned-back offset.
    glm::mat3 rt = glm::transpose(glm::mat3_cast(transform().rotation()));
    Mat4 v(rt);
    // An unrotated camera at (0, 0, -10) gets the offset (0, 0, 10), so the world origin lands at
    // depth 10.
    v[3] = Vec4(-(rt * Vec3(world[3])), 1.0f);
    m_viewFor = world;
    m_view = v;
    return v;
}

Mat4 Camera::projectionMatrix() const {
    float a = aspect();
    if (m_orthographic) {
        // Size 5 with aspect 2 spans -10..10 across and -5..5 up.
        float h = m_orthographicSize;
        return glm::orthoLH_NO(-h * a, h * a, -h, h, m_near, m_far);
    }
    return glm::perspectiveLH_NO(glm::radians(m_fieldOfView), a, m_near, m_far);
}

// Works without projectionMatrix(), so the near and far planes have no effect and z stays a world
// distance. In perspective a point behind the camera has negative z, which mirrors its x and y.
Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 v = Vec3(worldToCameraMatrix() * Vec4(world, 1.0f));
    float a = aspect();
    Vec2 ndc;
    if (m_orthographic) {
        float h = m_orthographicSize;
        ndc = Vec2(v.x / (h * a), v.y / h);
    } else {
        float t = std::tan(glm::radians(m_fieldOfView) * 0.5f);
        ndc = Vec2(v.x / (v.z * t * a), v.y / (v.z * t));
    }
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, v.z};
}

Camera::ViewportHeightTest Camera::AboveViewportHeight(float height) const {
    ViewportHeightTest t;
    const Quat r = transform().rotation();
    const Vec3 c = transform().position();
    t.m_up = r * Vec3(0, 1, 0);
    t.m_forward = r * Vec3(0, 0, 1);
    t.m_upAtCamera = glm::dot(t.m_up, c);
    t.m_forwardAtCamera = glm::dot(t.m_forward, c);
    t.m_height = height;
    t.m_orthographic = m_orthographic;
    // viewport y = (up . (p - c)) / size * 0.5 + 0.5 for an orthographic view.
    t.m_threshold = t.m_upAtCamera + (height - 0.5f) * 2.0f * m_orthographicSize;
    t.m_tanHalf = std::tan(glm::radians(m_fieldOfView) * 0.5f);
    return t;
}

bool Camera::ViewportHeightTest::MayBeAboveIn(Vec3 mn, Vec3 mx) const {
    const float reach = std::max({std::abs(mn.x), std::abs(mn.y), std::abs(mn.z), std::abs(mx.x),
                                  std::abs(mx.y), std::abs(mx.z), 1.0f});
    // Float rounding grows with the coordinates, so the margin does too: at reach 100 it is 0.011.
    const Vec3 grow(1e-3f + 1e-4f * reach);
    mn -= grow;
    mx += grow;
    if (m_orthographic) {
        const Vec3 top(m_up.x >= 0 ? mx.x : mn.x, m_up.y >= 0 ? mx.y : mn.y, m_up.z >= 0 ? mx.z : mn.z);
        return glm::dot(m_up, top) > m_threshold;
    }
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 takes max x, min y, max z.
        const Vec3 p(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z);
        const float depth = glm::dot(m_forward, p) - m_forwardAtCamera;
        // Dividing by a depth near zero or negative proves nothing about the box, so such a corner
        // answers true; the negated test also catches NaN.
        if (!(depth > 1e-3f * reach) || Above(p)) return true;
    }
    return false;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 vp = WorldToViewportPoint(world);
    return {vp.x * static_cast<float>(pixelWidth()), vp.y * static_cast<float>(pixelHeight()), vp.z};
}

// Inverse of WorldToViewportPoint: orthographic size 5, aspect 2 and (1, 0.5, 3) give the
// camera-space offset (10, 0, 3). In perspective, z 0 always gives the camera's position.
Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
    Vec2 ndc(vp.x * 2.0f - 1.0f, vp.y * 2.0f - 1.0f);
    float a = aspect();
    Vec3 v;
    if (m_orthographic) {
        float h = m_orthographicSize;
        v = Vec3(ndc.x * h * a, ndc.y * h, vp.z);
    } else {
        float t = std::tan(glm::radians(m_fieldOfView) * 0.5f);
        v = Vec3(ndc.x * vp.z * t * a, ndc.y * vp.z * t, vp.z);
    }
    return transform().position() + transform().rotation() * v;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    return ViewportToWorldPoint(
        {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z});
}

Camera* Camera::main() {
    Engine* e = Engine::Current();
    return e ? MainOf(e->scene()) : nullptr;
}

Camera* Camera::MainOf(Scene& scene) {
    RenderWorld* w = scene.FindSystem<RenderWorld>();
    return w ? w->mainCamera() : nullptr;
}

void Camera::OnEnable() {
    scene()->System<RenderWorld>().Add(this);
}
void Camera::OnDisable() {
    // Uses FindSystem, as System would create a missing RenderWorld.
    if (RenderWorld* w = scene()->FindSystem<RenderWorld>()) w->Remove(this);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("m_orthographic", &Camera::m_orthographic);
    t.Field("m_orthographicSize", &Camera::m_orthographicSize);
    t.Field("m_fieldOfView", &Camera::m_fieldOfView);
    t.Field("m_nearClipPlane", &Camera::m_near);
    t.Field("m_farClipPlane", &Camera::m_far);
    t.Field("m_backgroundColor", &Camera::m_backgroundColor);
}

}  // namespace engine
