#pragma once
// Base of everything drawn: materials in order, and the world bounds.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

// The render list a renderer joins while enabled (RenderWorld keeps one list per kind).
enum class RenderKind { Mesh, Sprite, Mask, Line, Particles, Count };

class Renderer : public Component {
public:
    // The shared materials (assets); writes to them recolour every user.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return m_materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) { m_materials = std::move(m); }
    std::shared_ptr<Material> sharedMaterial() const {
        return m_materials.empty() ? nullptr : m_materials[0];
    }
    void SetSharedMaterial(std::shared_ptr<Material> m);

    // This renderer's own copy of its first material, made on first use.
    std::shared_ptr<Material> material();
    // Own copies of every material, made on first use.
    const std::vector<std::shared_ptr<Material>>& materials();

    // Drawing order among sprites (higher on top).
    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int o) { m_sortingOrder = o; }

    virtual Bounds bounds() const { return {transform().position(), Vec3(0.0f)}; }

    void OnDestroy() override;

    static void Describe(TypeBuilder<Renderer>& t);

protected:
    friend class RenderWorld;
    // Registers with / leaves the scene's render list of `kind`.
    void JoinWorld(RenderKind kind);
    void LeaveWorld(RenderKind kind);
    // Counts this renderer among the scene's of `kind` (on wake, enabled or not), so the list
    // it joins when enabled already has room for it.
    void EnrolWorld(RenderKind kind);

    std::vector<std::shared_ptr<Material>> m_materials;
    std::vector<bool> m_owned;  // which entries are this renderer's own copies
    int m_sortingOrder = 0;
    int m_worldIndex = -1;  // place in the scene's render list while enabled
    int m_enrolled = -1;    // the kind counted by EnrolWorld, until destroyed
};

}  // namespace engine
