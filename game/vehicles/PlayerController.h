#pragma once
// The player's vehicle: sinks and spins while racing (in the physics steps), reshapes its
// drills from every finished stroke, digs the cells it touches and stops spinning at obstacles.
//
// A stroke arrives in screen pixels; it is measured in pixels of the 1080 x 1920 reference
// screen (divided by the canvas scale, the one the drawing panel is laid out with) before the
// drill builder's 320 / 200 scales apply, so the same gesture over the panel gives the same
// drill on every screen.
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "game/vehicles/VehicleRig.h"

class PlayerController : public VehicleRig {
public:
    // Stops at an obstacle as the contact begins and while it lasts, with a vibration; digs as
    // a ground contact begins.
    static constexpr ContactRules kContactRules{true, true, false, true};

    PlayerController() : VehicleRig(kContactRules) {}

    static PlayerController* Instance() { return _instance.get(); }

    float MSpeed() const { return m_speed; }
    void SetMSpeed(float v) { m_speed = v; }

    // Handler of the drawing panel's stroke event: rebuilds and mounts the drills from a
    // stroke in screen pixels.
    void MeshDrillsGenerate(std::vector<engine::Vec3>& drawingLinePoints);
    // Screen pixels to reference pixels (see above), in place.
    static void ToReferencePixels(std::vector<engine::Vec3>& points);
    // A routine that raises the sinking speed by `speedBoost` for 0.75 s of game time.
    // The caller starts it on its own component; started in a physics step (a diamond's
    // contact) it ends on the fixed-step clock.
    engine::Routine SpeedUp(float speedBoost);

    void OnWake() override;
    void OnStart() override;
    void OnPhysicsStep() override;

    static void Describe(engine::TypeBuilder<PlayerController>& t);

private:
    static engine::Ref<PlayerController> _instance;
};
