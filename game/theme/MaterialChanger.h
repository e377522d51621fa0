#pragma once
// Copies the palette onto the game's shared materials every frame, while playing and
// while a scene is edited (the type is marked "RunWhileEditing"). The materials are
// shared assets, so one write recolours every renderer that draws with them; they keep
// the colour last written.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "game/theme/MaterialColorStorage.h"

class MaterialChanger : public engine::Component {
public:
    void OnUpdate() override;

    static void Describe(engine::TypeBuilder<MaterialChanger>& t);

private:
    // Twelve writes in a fixed order; when one material fills two slots the later write
    // wins. An empty slot (or no palette) is skipped.
    void ApplyPalette() const;

    std::shared_ptr<MaterialColorStorage> m_materialColorStorage;
    std::shared_ptr<engine::Material> m_playerMaterial;
    std::shared_ptr<engine::Material> m_notDestructibleGroundMaterial;
    std::shared_ptr<engine::Material> m_botMaterial;
    std::shared_ptr<engine::Material> m_destructibleGroundMaterial;
    std::shared_ptr<engine::Material> m_destructibleObstacleMaterial;
    std::shared_ptr<engine::Material> m_drillMaterial;
    std::shared_ptr<engine::Material> m_groundMaterial;
    std::shared_ptr<engine::Material> m_mountMaterial;
    std::shared_ptr<engine::Material> m_obstacleMaterial;
    std::shared_ptr<engine::Material> m_cloudsMaterial;
    std::shared_ptr<engine::Material> m_diamondMaterial;
};
