/*
 * Registers both section point fields by name with the engine's type builder.
 */
#include "game/mesh/SectionPoint.h"

#include "engine/core/FieldCodecs.h"

void SectionPoint::Describe(engine::TypeBuilder<SectionPoint>& t) {
    t.Field("localPosition", &SectionPoint::localPosition);
    t.Field("localNormal", &SectionPoint::localNormal);
}
