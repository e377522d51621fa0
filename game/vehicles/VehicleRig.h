#pragma once
// The make-up both racing vehicles share: drills on a spinning hub, the objects
// whose meshes size the trigger volume, a digging particle effect, a spin speed,
// a sinking speed and the start flag, and how a vehicle meets obstacles and ground.
//
// What differs between the player's vehicle and the bot is data: the order in which each
// lists the shared fields (DescribeRig) and its ContactRules.
#include <initializer_list>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

class VehicleRig : public engine::Component {
public:
    // How a vehicle answers contacts with colliders tagged "obstacle" and "ground" (tags are
    // compared exactly). At an obstacle the spin stops, on the contact's begin too or only
    // while it lasts, with a vibration or with the dust switched off; a ground cell is shown
    // dug, and the dust switched on, when the contact begins or while it lasts. Leaving an
    // obstacle is the same for both (OnContactEnd).
    struct ContactRules {
        bool obstacleOnBegin;    // stop at an obstacle as the contact begins, not only while it lasts
        bool vibrate;            // the device vibrates at every stop
        bool dustOffAtObstacle;  // the digging particle effect is switched off at every stop
        bool digOnBegin;         // ground is dug as the contact begins (else while it lasts)
    };

    explicit VehicleRig(const ContactRules& rules) : m_rules(rules) {}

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

    // The vehicle's ContactRules.
    void OnContactBegin(engine::Collider& other) override;
    void OnContactStay(engine::Collider& other) override;
    // Both vehicles: leaving an obstacle brings the spin back at the fixed 300 and the dust on.
    void OnContactEnd(engine::Collider& other) override;
    // Shown between two steps: the vehicle is drawn where it was at the last step plus the frame's
    // share of the last step's motion (Engine::stepFraction), so it glides at any frame rate; the
    // next step puts it back where the race has it before anything else moves it.
    void OnLateUpdate() override;

    const std::vector<engine::Ref<engine::SceneObject>>& drills() const { return m_drills; }
    const std::vector<engine::Ref<engine::SceneObject>>& maskSpawn() const { return m_maskSpawn; }

protected:
    // The fields every vehicle has, named as they are serialised.
    enum class RigField { Drills, DrillSpawnCentre, MaskSpawn, Particle, RotateSpeed, Speed, IsStartLevel };
    // Adds the shared fields to a vehicle's description, in the order given.
    template <class T>
    static void DescribeRig(engine::TypeBuilder<T>& t, std::initializer_list<RigField> order);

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
    // An obstacle stops the spin, as the rules say.
    void StopAtObstacle();
    // A ground cell is shown dug and the dust goes on.
    void Dig(engine::SceneObject& cell);

    ContactRules m_rules;
    bool m_shownBetween = false;  // the transform holds the drawn position, not the race's
    engine::Vec3 m_racePosition{0.0f}, m_stepStart{0.0f};
};

template <class T>
void VehicleRig::DescribeRig(engine::TypeBuilder<T>& t, std::initializer_list<RigField> order) {
    for (RigField f : order) switch (f) {
            case RigField::Drills:
                t.Field("m_drills", &VehicleRig::m_drills);
                break;
            case RigField::DrillSpawnCentre:
                t.Field("m_drillSpawnCentre", &VehicleRig::m_drillSpawnCentre);
                break;
            case RigField::MaskSpawn:
                t.Field("m_maskSpawn", &VehicleRig::m_maskSpawn);
                break;
            case RigField::Particle:
                t.Field("m_particle", &VehicleRig::m_particle);
                break;
            case RigField::RotateSpeed:
                t.Field("m_rotateSpeed", &VehicleRig::m_rotateSpeed);
                break;
            case RigField::Speed:
                t.Field("m_speed", &VehicleRig::m_speed);
                break;
            case RigField::IsStartLevel:
                t.Field("m_isStartLevel", &VehicleRig::m_isStartLevel);
                break;
        }
}
