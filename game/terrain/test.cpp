/*
 * Keeps the state of a row-by-row spawn: the start empties the list, returns to startPosition and
 * loads the template, and each update hands that state to grid_spawn::SpawnRow.
 */
#include "game/terrain/test.h"

#include "game/terrain/GridSpawn.h"

void test::OnStart() {
    spawnedObject.clear();
    currentPosition = startPosition;
    m_loaded = grid_spawn::LoadTemplate(_template, "test '" + name() + "'");
}

void test::OnUpdate() {
    grid_spawn::SpawnRow(m_loaded.get(), count, width, offset, startPosition, currentPosition, spawnedObject);
}

void test::Describe(engine::TypeBuilder<test>& t) {
    t.Field("_template", &test::_template);
    t.Field("count", &test::count);
    t.Field("width", &test::width);
    t.Field("offset", &test::offset);
    t.Field("startPosition", &test::startPosition);
}
