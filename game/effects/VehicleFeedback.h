#pragma once
// A racing vehicle's feel: the digging loop, whose level follows how many cells the vehicle
// digs per second; sparks where the drill grinds against an obstacle that stopped it; a
// trail while a diamond's boost lasts.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

class VehicleFeedback : public engine::Component {
public:
    // Cells dug per second at which the digging loop plays at full m_digGain: what a narrow
    // drill sinking at speed 1 digs (a row of cells every 0.4 units), so the loop is at its
    // level whenever the vehicle digs its way down, and fades only where it stands still.
    static constexpr float kFullDigRate = 2.5f;
    // How fast the loop's level follows the digging: up, and down (seconds, exponential).
    static constexpr float kDigAttack = 0.05f;
    static constexpr float kDigRelease = 0.35f;

    void OnStart() override;
    void OnContactBegin(engine::Collider& other) override;
    void OnContactStay(engine::Collider& other) override;
    void OnUpdate() override;
    void OnDestroy() override;

    // The boost trail shows for `seconds` from now.
    void Boost(float seconds);
    // Diamonds taken together (a wide drill sweeps a row of them in one step) share one chime
    // and one "+speed": true for the first pick-up, false for those within kPickupCueGap of it.
    static constexpr double kPickupCueGap = 0.3;
    bool TakePickupCue();
    // When the last pick-up cue was given (game time; far in the past before the first).
    double lastPickupCue() const { return m_lastPickupCue; }
    uint64_t digVoice() const { return m_digVoice; }
    float digRate() const { return m_digRate; }
    static void Describe(engine::TypeBuilder<VehicleFeedback>& t);

private:
    engine::Ref<engine::SceneObject> m_sparks;
    engine::Ref<engine::SceneObject> m_trail;
    std::shared_ptr<engine::AudioClip> m_digSound;
    float m_digGain = 0.5f;  // 0: this vehicle makes no digging sound

    uint64_t m_digVoice = 0;
    int m_dugThisFrame = 0;
    float m_digRate = 0;   // cells per second, smoothed
    float m_digLevel = 0;  // the loop's level, 0..1
    double m_grindUntil = -1, m_boostUntil = -1, m_lastPickupCue = -1e9;
    float m_trailRate = -1;  // the trail's own rate, read once
    engine::Vec3 m_grindAt{0.0f};
};
