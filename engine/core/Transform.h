#pragma once
// Position, rotation and scale of a scene object, in an ordered hierarchy.
//
// The world matrix is cached and recomputed on demand; changing a transform marks
// it and its subtree dirty. Transforms that someone tracks (colliders do) are also
// put on their scene's list of moved transforms, so that a consumer such as the
// physics world touches only what moved since it last looked.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(SceneObject& owner) : m_owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return *m_owner; }

    // Local values (relative to the parent).
    Vec3 localPosition() const { return m_localPosition; }
    Quat localRotation() const { return m_localRotation; }
    Vec3 localScale() const { return m_localScale; }
    Vec3 localEulerAngles() const { return EulerDegreesFromQuat(m_localRotation); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(QuatFromEulerDegrees(degrees)); }
    void SetLocal(Vec3 position, Quat q, Vec3 scale);

    // World values.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return EulerDegreesFromQuat(rotation()); }
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetPositionAndRotation(Vec3 p, Quat q);

    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }

    // Rotates by `degrees` about `axis`, given in local space (Space::Self) or world space.
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    // Moves by `delta`, given in world space (Space::World) or in the local axes.
    void Translate(Vec3 delta, Space space = Space::Self);

    Vec3 TransformPoint(Vec3 p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }
    Vec3 InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f)); }
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
    Vec3 TransformVector(Vec3 v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0.0f)); }

    // Hierarchy. Children keep their order; SetParent appends at the end.
    Transform* parent() const { return m_parent; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return m_children.size(); }
    Transform* GetChild(size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
    const std::vector<Transform*>& children() const { return m_children; }
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t i);
    Transform* Find(std::string_view name) const;  // direct child by name, or a "a/b" path
    bool IsChildOf(const Transform& other) const;  // itself or a descendant of other
    Transform& root();

    // Move tracking (used by the physics world).
    void SetTracked(bool tracked);
    bool tracked() const { return m_tracked; }

private:
    friend class SceneObject;
    friend class Scene;
    void MarkDirty();
    void Detach();

    SceneObject* m_owner;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Vec3 m_localPosition{0.0f};
    Quat m_localRotation{1, 0, 0, 0};
    Vec3 m_localScale{1.0f};
    mutable Mat4 m_world{1.0f};
    mutable bool m_dirty = true;
    bool m_tracked = false;
    bool m_queuedAsMoved = false;
};

}  // namespace engine
