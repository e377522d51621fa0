/*
 * Manages a renderer's materials and its place in the scene's RenderWorld. m_owned runs beside
 * m_materials and marks private copies, so each is copied once; joining follows enabling, while
 * enrolment lasts from waking to destruction.
 */
#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (m_materials.empty())
        m_materials.push_back(std::move(m));
    else
        m_materials[0] = std::move(m);
    // The new material is shared, so the next material() call must copy it again.
    if (!m_owned.empty()) m_owned[0] = false;
}

std::shared_ptr<Material> Renderer::material() {
    // Copies every slot, not just the first.
    materials();
    return m_materials.empty() ? nullptr : m_materials[0];
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    // Entries added here start as not owned. Null materials stay null and unowned.
    m_owned.resize(m_materials.size(), false);
    for (size_t i = 0; i < m_materials.size(); ++i) {
        if (!m_owned[i] && m_materials[i]) {
            m_materials[i] = m_materials[i]->Copy();
            m_owned[i] = true;
        }
    }
    return m_materials;
}

void Renderer::JoinWorld(RenderKind kind) {
    if (Scene* s = scene()) s->System<RenderWorld>().Add(this, kind);
}

void Renderer::LeaveWorld(RenderKind kind) {
    if (Scene* s = scene())
        if (RenderWorld* w = s->FindSystem<RenderWorld>()) w->Remove(this, kind);
}

void Renderer::EnrolWorld(RenderKind kind) {
    Scene* s = scene();
    // Enrols once only, or the member count would be too high.
    if (!s || m_enrolled >= 0) return;
    s->System<RenderWorld>().Enrol(kind);
    m_enrolled = static_cast<int>(kind);
}

void Renderer::OnDestroy() {
    if (m_enrolled < 0) return;
    if (Scene* s = scene())
        if (RenderWorld* w = s->FindSystem<RenderWorld>()) w->Unenrol(static_cast<RenderKind>(m_enrolled));
    // Keeps a second call from lowering the count twice.
    m_enrolled = -1;
}

void Renderer::Describe(TypeBuilder<Renderer>& t) {
    t.Field("m_materials", &Renderer::m_materials);
    t.Field("m_sortingOrder", &Renderer::m_sortingOrder);
}

}  // namespace engine
