/*
 * Drives the shared row spawner with this component's fields: starting empties the list, rewinds
 * the position and loads the template, and each update then passes them on for at most one more
 * row.
 */
#include "game/terrain/MaskGenerator.h"

#include "game/terrain/GridSpawn.h"

void MaskGenerator::OnStart() {
    spawnedObject.clear();
    currentPosition = startPosition;
    m_loaded = grid_spawn::LoadTemplate(_template, "MaskGenerator '" + name() + "'");
}

void MaskGenerator::OnUpdate() {
    grid_spawn::SpawnRow(m_loaded.get(), count, width, offset, startPosition, currentPosition, spawnedObject);
}

void MaskGenerator::Describe(engine::TypeBuilder<MaskGenerator>& t) {
    t.Mark("RunWhileEditing");
    t.Field("_template", &MaskGenerator::_template);
    t.Field("count", &MaskGenerator::count);
    t.Field("width", &MaskGenerator::width);
    t.Field("offset", &MaskGenerator::offset);
    t.Field("startPosition", &MaskGenerator::startPosition);
}
