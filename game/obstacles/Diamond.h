#pragma once
// A pickup for the player's vehicle: restores the drills' spin, boosts the vehicle
// for a moment, drifts towards it while touched and disappears a second later.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"

class PlayerController;

class Diamond : public engine::Component {
public:
    static constexpr float kSpeedBoost = 0.1f;

    void OnStart() override;
    void OnContactBegin(engine::Collider& other) override;
    void OnContactStay(engine::Collider& other) override;

    // Waits a second of game time, then switches the diamond off.
    engine::Routine SetActiveByTime();

    static void Describe(engine::TypeBuilder<Diamond>& t) {}

private:
    engine::Ref<PlayerController> m_player;
};
