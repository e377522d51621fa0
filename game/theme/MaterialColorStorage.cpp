/*
 * Registers the eleven palette colours with the type builder. The getters return copies, so a
 * reader such as MaterialChanger cannot alter the palette through them.
 */
#include "game/theme/MaterialColorStorage.h"

void MaterialColorStorage::Describe(engine::TypeBuilder<MaterialColorStorage>& t) {
    // Each line pairs a name with its member directly, so the pairing does not depend on the order
    // of the lines.
    t.Field("m_playerColor", &MaterialColorStorage::m_playerColor);
    t.Field("m_botColor", &MaterialColorStorage::m_botColor);
    t.Field("m_destructibleGroundColor", &MaterialColorStorage::m_destructibleGroundColor);
    t.Field("m_destructibleObstacleColor", &MaterialColorStorage::m_destructibleObstacleColor);
    t.Field("m_drillColor", &MaterialColorStorage::m_drillColor);
    t.Field("m_groundColor", &MaterialColorStorage::m_groundColor);
    t.Field("m_mountColor", &MaterialColorStorage::m_mountColor);
    t.Field("m_obstacleColor", &MaterialColorStorage::m_obstacleColor);
    t.Field("m_cloudsColor", &MaterialColorStorage::m_cloudsColor);
    t.Field("m_notDestructibleGroundColor", &MaterialColorStorage::m_notDestructibleGroundColor);
    t.Field("m_diamondColor", &MaterialColorStorage::m_diamondColor);
}
