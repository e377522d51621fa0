/*
 * Reads the palette afresh on each update and sets every colour on its material, with no record of
 * earlier writes, so a changed palette colour shows at the next update. Paint skips empty slots,
 * which lets a partly filled component work. The order of the writes matters only where slots
 * share a material.
 */
#include "game/theme/MaterialChanger.h"

namespace {

void Paint(const std::shared_ptr<engine::Material>& material, engine::Color color) {
    if (material) material->SetColor(color);
}

}  // namespace

void MaterialChanger::OnUpdate() {
    ApplyPalette();
}

void MaterialChanger::ApplyPalette() const {
    const MaterialColorStorage* palette = m_materialColorStorage.get();
    // Without a palette nothing is written, so the materials keep the colours they have.
    if (!palette) return;
    // If this material also fills the bot slot, it goes to the player's colour, the bot's, then
    // back to the player's with the second write below.
    Paint(m_playerMaterial, palette->MPlayerColor());
    Paint(m_botMaterial, palette->MBotColor());
    Paint(m_destructibleObstacleMaterial, palette->MDestructibleObstacleColor());
    Paint(m_drillMaterial, palette->MDrillColor());
    Paint(m_groundMaterial, palette->MGroundColor());
    Paint(m_mountMaterial, palette->MMountColor());
    // The player's colour again: a material shared with the drill or the ground slots ends
    // up in the player's colour.
    Paint(m_playerMaterial, palette->MPlayerColor());
    // These last five come after the repeated player write, so a material shared between the
    // player slot and one of them takes that slot's colour instead.
    Paint(m_obstacleMaterial, palette->MObstacleColor());
    Paint(m_destructibleGroundMaterial, palette->MDestructibleGroundColor());
    Paint(m_notDestructibleGroundMaterial, palette->MNotDestructibleGroundColor());
    Paint(m_cloudsMaterial, palette->MCloudsColor());
    Paint(m_diamondMaterial, palette->MDiamondColor());
}

void MaterialChanger::Describe(engine::TypeBuilder<MaterialChanger>& t) {
    t.Mark("RunWhileEditing");
    t.Field("m_materialColorStorage", &MaterialChanger::m_materialColorStorage);
    t.Field("m_playerMaterial", &MaterialChanger::m_playerMaterial);
    t.Field("m_notDestructibleGroundMaterial", &MaterialChanger::m_notDestructibleGroundMaterial);
    t.Field("m_botMaterial", &MaterialChanger::m_botMaterial);
    t.Field("m_destructibleGroundMaterial", &MaterialChanger::m_destructibleGroundMaterial);
    t.Field("m_destructibleObstacleMaterial", &MaterialChanger::m_destructibleObstacleMaterial);
    t.Field("m_drillMaterial", &MaterialChanger::m_drillMaterial);
    t.Field("m_groundMaterial", &MaterialChanger::m_groundMaterial);
    t.Field("m_mountMaterial", &MaterialChanger::m_mountMaterial);
    t.Field("m_obstacleMaterial", &MaterialChanger::m_obstacleMaterial);
    t.Field("m_cloudsMaterial", &MaterialChanger::m_cloudsMaterial);
    t.Field("m_diamondMaterial", &MaterialChanger::m_diamondMaterial);
}
