/*
 * Keeps the pose of a node in the object tree as local position, rotation and scale, and builds
 * its world matrix only when someone asks for it. Setters change the local values and mark the
 * subtree dirty; localToWorldMatrix rebuilds on demand, parents first. World setters convert
 * through the parent and store a local value. Tracked transforms also queue themselves with the
 * scene once they move, and reparenting passes the new active state on to the owner.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

void Transform::MarkDirty() {
    // A clean transform never has a dirty parent (computing a world matrix cleans the
    // parents first), so a transform that is already dirty has a dirty subtree too.
    if (m_dirty) return;
    m_dirty = true;
    // The flag keeps a transform from being queued again while it is already waiting in the
    // scene's list.
    if (m_tracked && !m_queuedAsMoved && m_owner->scene()) {
        m_queuedAsMoved = true;
        m_owner->scene()->QueueMoved(this);
    }
    for (Transform* c : m_children) c->MarkDirty();
}

// A transform that is already dirty is queued here, because MarkDirty returns early for it and
// would never do so. CountTracked runs first so that the scene's list has room.
void Transform::SetTracked(bool tracked) {
    if (tracked != m_tracked && m_owner->scene()) m_owner->scene()->CountTracked(tracked);
    m_tracked = tracked;
    if (tracked && m_dirty && !m_queuedAsMoved && m_owner->scene()) {
        m_queuedAsMoved = true;
        m_owner->scene()->QueueMoved(this);
    }
}

void Transform::SetLocalPosition(Vec3 p) {
    m_localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
    m_localRotation = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
    m_localScale = s;
    MarkDirty();
}
void Transform::SetLocal(Vec3 p, Quat q, Vec3 s) {
    m_localPosition = p;
    m_localRotation = glm::normalize(q);
    m_localScale = s;
    MarkDirty();
}

const Mat4& Transform::localToWorldMatrix() const {
    if (m_dirty) {
        // Scale applies first, then rotation, then translation. The recursive call cleans every
        // ancestor before this flag is cleared, which is what MarkDirty's early return depends on.
        Mat4 local = glm::translate(Mat4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                     glm::scale(Mat4(1.0f), m_localScale);
        m_world = m_parent ? m_parent->localToWorldMatrix() * local : local;
        m_dirty = false;
    }
    return m_world;
}

Vec3 Transform::position() const {
    return Vec3(localToWorldMatrix()[3]);
}

// Multiplies the local rotations up the chain instead of reading the matrix, so scale cannot
// distort the result.
Quat Transform::rotation() const {
    Quat q = m_localRotation;
    for (Transform* p = m_parent; p; p = p->m_parent) q = p->m_localRotation * q;
    return q;
}

// A per-axis product that ignores rotations between levels: under a parent scaled (2,1,1), an
// unscaled child turned 90 degrees about z still reports (2,1,1).
Vec3 Transform::lossyScale() const {
    Vec3 s = m_localScale;
    for (Transform* p = m_parent; p; p = p->m_parent) s *= p->m_localScale;
    return s;
}

void Transform::SetPosition(Vec3 p) {
    // With an unrotated parent at x = 10 and scale 2, world x = 14 is stored as local x = 2.
    SetLocalPosition(m_parent ? Vec3(glm::inverse(m_parent->localToWorldMatrix()) * Vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(Quat q) {
    SetLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    if (m_parent) {
        m_localPosition = Vec3(glm::inverse(m_parent->localToWorldMatrix()) * Vec4(p, 1.0f));
        m_localRotation = glm::normalize(glm::inverse(m_parent->rotation()) * q);
    } else {
        m_localPosition = p;
        m_localRotation = glm::normalize(q);
    }
    MarkDirty();
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
    Quat r = AngleAxis(degrees, axis);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation(m_localRotation * r);
    else
        SetRotation(r * rotation());
}

void Transform::Translate(Vec3 delta, Space space) {
    if (space == Space::World)
        SetPosition(position() + delta);
    else
        SetPosition(position() + TransformDirection(delta));
}

void Transform::Detach() {
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    m_parent = nullptr;
    SceneObject::HierarchyChanged();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // IsChildOf counts the transform itself, so this also refuses making it its own parent.
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // Read before Detach, since all three depend on the old parent chain.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    Detach();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    SceneObject::HierarchyChanged();
    if (worldPositionStays) {
        if (parent) {
            m_localPosition = Vec3(glm::inverse(parent->localToWorldMatrix()) * Vec4(wp, 1.0f));
            m_localRotation = glm::normalize(glm::inverse(parent->rotation()) * wr);
            Vec3 ps = parent->lossyScale();
            // A world scale of 6 under a parent scale of 2 becomes 3; a zero parent axis keeps the
            // world value instead of dividing by zero.
            m_localScale =
                Vec3(ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z);
        } else {
            m_localPosition = wp;
            m_localRotation = wr;
            m_localScale = ws;
        }
    }
    m_dirty = false;  // force the subtree to be re-marked
    MarkDirty();
    // Comes last because it can run component callbacks, which should find the new parent and pose
    // in place.
    m_owner->RefreshActive(parent ? parent->sceneObject().activeInHierarchy() : m_owner->scene() != nullptr);
}

size_t Transform::GetSiblingIndex() const {
    if (!m_parent) return 0;
    auto& sib = m_parent->m_children;
    return static_cast<size_t>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(size_t i) {
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after the removal: with three siblings, index 5 becomes 2, the last place.
    sib.insert(sib.begin() + static_cast<long>(std::min(i, sib.size())), this);
    SceneObject::HierarchyChanged();
}

Transform* Transform::Find(std::string_view name) const {
    size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* c : m_children) {
        if (c->sceneObject().name() == head) {
            if (slash == std::string_view::npos) return c;
            // When the rest of the path fails here, the search goes on to later siblings with the
            // same name.
            if (Transform* t = c->Find(name.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

}  // namespace engine
