/*
 * Keeps a scene's cameras and one renderer list per kind. Each renderer stores its own index in
 * m_worldIndex, which makes adding and removing constant time but leaves the lists in no fixed
 * order.
 */
#include "engine/render/RenderWorld.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

void RenderWorld::Add(Camera* c) {
    if (std::find(m_cameras.begin(), m_cameras.end(), c) == m_cameras.end()) m_cameras.push_back(c);
}

void RenderWorld::Remove(Camera* c) {
    std::erase(m_cameras, c);
}

void RenderWorld::Add(Renderer* r, RenderKind kind) {
    if (r->m_worldIndex >= 0) return;
    auto& list = m_lists[static_cast<int>(kind)];
    r->m_worldIndex = static_cast<int>(list.size());
    list.push_back(r);
}

void RenderWorld::Remove(Renderer* r, RenderKind kind) {
    auto& list = m_lists[static_cast<int>(kind)];
    int i = r->m_worldIndex;
    // Ignores a renderer that is not in this list, for example on a second removal.
    if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)] != r) return;
    // The last entry fills the gap. The index of r is reset afterwards because r may itself be
    // that last entry.
    list[static_cast<size_t>(i)] = list.back();
    list[static_cast<size_t>(i)]->m_worldIndex = i;
    list.pop_back();
    r->m_worldIndex = -1;
}

void RenderWorld::Enrol(RenderKind kind) {
    const int k = static_cast<int>(kind);
    auto& list = m_lists[k];
    // Doubling keeps growth rare: the first member reserves 2, the third 6.
    if (list.capacity() < ++m_members[k]) list.reserve(2 * m_members[k]);
}

void RenderWorld::Unenrol(RenderKind kind) {
    auto& members = m_members[static_cast<int>(kind)];
    if (members > 0) --members;
}

Camera* RenderWorld::mainCamera() const {
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    for (Camera* c : m_cameras) {
        if (!c->isActiveAndEnabled()) continue;
        // Lowest order wins; on a tie the camera added earlier stays.
        if (!first || c->order() < first->order()) first = c;
        if (c->CompareTag("MainCamera") && (!tagged || c->order() < tagged->order())) tagged = c;
    }
    return tagged ? tagged : first;
}

}  // namespace engine
