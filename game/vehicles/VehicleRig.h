#pragma once
// The make-up both racing vehicles share: drills on a spinning hub, the objects
// whose meshes size the trigger volume, a digging particle effect, a spin speed,
// a sinking speed and the start flag.
//
// Each vehicle class lists these fields in its own Describe, in its own order.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

class VehicleRig : public engine::Component {
public:
    // The spin speed written back when an obstacle contact ends, a shattering
    // obstacle breaks or a diamond is taken: always this value, never the editor's.
    static constexpr float kRestoredRotateSpeed = 300.0f;

    bool MIsStartLevel() const { return m_isStartLevel; }
    void SetMIsStartLevel(bool v) { m_isStartLevel = v; }
    float MRotateSpeed() const { return m_rotateSpeed; }
    void SetMRotateSpeed(float v) { m_rotateSpeed = v; }

    // Handler of the level-start event.
    void OnSetStartLevelValue() { m_isStartLevel = true; }
    // The race is decided: the hub stops turning and the vehicle stops sinking.
    void StopRacing() {
        m_rotateSpeed = 0.0f;
        m_isStartLevel = false;
    }

    // Both vehicles: leaving an obstacle brings the spin back at the fixed 300 and the dust on.
    void OnContactEnd(engine::Collider& other) override;
    // Shown between two steps: the vehicle is drawn where it was at the last step plus the frame's
    // share of the last step's motion (Engine::stepFraction), so it glides at any frame rate; the
    // next step puts it back where the race has it before anything else moves it.
    void OnLateUpdate() override;

    const std::vector<engine::Ref<engine::SceneObject>>& drills() const { return m_drills; }
    const std::vector<engine::Ref<engine::SceneObject>>& maskSpawn() const { return m_maskSpawn; }

protected:
    // One physics step of racing motion (both vehicles move in OnPhysicsStep, so the race is
    // the same at any frame rate): the hub turns about its local y axis and the vehicle sinks
    // straight down. Nothing happens while the start flag is off.
    void Move(float dt);
    // First thing in every physics step (before Move): the race's own position back in place.
    void BeginStep();
    void SetParticleActive(bool active);
    // Switches on the sprite mask of a dug cell.
    static void ShowDug(engine::SceneObject& cell);

    std::vector<engine::Ref<engine::SceneObject>> m_drills;
    engine::Ref<engine::SceneObject> m_drillSpawnCentre;
    std::vector<engine::Ref<engine::SceneObject>> m_maskSpawn;
    engine::Ref<engine::SceneObject> m_particle;
    float m_rotateSpeed = 300.0f;
    float m_speed = 1.0f;
    bool m_isStartLevel = false;

private:
    bool m_shownBetween = false;  // the transform holds the drawn position, not the race's
    engine::Vec3 m_racePosition{0.0f}, m_stepStart{0.0f};
};
