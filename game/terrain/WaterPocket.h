#pragma once
// A pocket of ground water in a level: a quad whose SpriteCleaner drains the water where a
// vehicle's drills pass through it.
//
// On every physics step that a vehicle (tag "Player" or "Bot") overlaps the pocket's collider,
// the point of the quad under the centre of the vehicle's collider is painted out with the
// cleaner's brush. Each vehicle's points are joined into one stroke (from the point of its
// previous step), so a sinking vehicle leaves a clean channel behind it, and the two vehicles'
// strokes never join. A point off the quad paints nothing. The cleaner is set up (Init, Clean:
// the mask starts white, showing the water, and paints black, hiding it) before the first frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/terrain/SpriteCleaner.h"

class WaterPocket : public engine::Component {
public:
    void OnStart() override;
    void OnContactBegin(engine::Collider& other) override;
    void OnContactStay(engine::Collider& other) override;
    void OnContactEnd(engine::Collider& other) override;

    // The share of the water not drained yet, in percent (100 before the first stroke).
    float WaterLeftPercent() const;

    static void Describe(engine::TypeBuilder<WaterPocket>& t);

private:
    // The cleaner's hit for the point of the quad under `vehicle` (no collider when it is off
    // the quad). The quad is the unit quad of the pocket's scene object, texture origin at its
    // bottom-left corner.
    SpriteCleaner::Hit HitUnder(const engine::Collider& vehicle) const;

    struct Stroke {
        const engine::Collider* vehicle = nullptr;
        bool started = false;
        SpriteCleaner::Hit last;
    };

    engine::Ref<SpriteCleaner> m_cleaner;
    std::vector<Stroke> m_strokes;  // the vehicles in contact now
};
