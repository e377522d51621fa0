#pragma once
// The player's vehicle: sinks and spins while racing, reshapes its drills from
// every finished stroke, digs the cells it touches and stops spinning at obstacles.
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "game/vehicles/VehicleRig.h"

class PlayerController : public VehicleRig {
public:
    static PlayerController* Instance() { return _instance.get(); }

    float MSpeed() const { return m_speed; }
    void SetMSpeed(float v) { m_speed = v; }

    // Handler of the drawing panel's stroke event: rebuilds and mounts the drills.
    void MeshDrillsGenerate(std::vector<engine::Vec3>& drawingLinePoints);
    // A routine that raises the sinking speed by `speedBoost` for 0.75 s of game time.
    // The caller starts it on its own component.
    engine::Routine SpeedUp(float speedBoost);

    void OnWake() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnContactBegin(engine::Collider& other) override;
    void OnContactStay(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<PlayerController>& t);

private:
    static engine::Ref<PlayerController> _instance;
};
