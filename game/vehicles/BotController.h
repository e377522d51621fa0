#pragma once
// The computer-driven rival: the same motion as the player's vehicle (in the physics steps),
// drills rebuilt from two built-in strokes chosen at random every 1.5 s of the fixed-step
// clock while racing. Its choices come from a random stream of its own, seeded from the run's
// seed and the level, so what the player does (or breaks) never moves them.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "game/vehicles/VehicleRig.h"

class BotController : public VehicleRig {
public:
    // Stops at an obstacle only while the contact lasts, with the dust switched off; digs while
    // a ground contact lasts.
    static constexpr ContactRules kContactRules{false, false, true, false};

    BotController() : VehicleRig(kContactRules) {}

    static BotController* Instance() { return _instance.get(); }

    // The drill-change routine.
    engine::Routine MeshGenerated();
    // The bot's drill builder: clears each drill's mesh, then mounts the new one.
    void MeshDrillsGenerate(std::vector<engine::Vec3>& drawingLinePoints);

    bool isCanChangeDrill() const { return m_isCanChangeDrill; }
    const std::vector<std::vector<engine::Vec3>>& botLines() const { return m_botLines; }

    void OnWake() override;
    void OnStart() override;
    void OnPhysicsStep() override;

    static void Describe(engine::TypeBuilder<BotController>& t);

    float speed() const { return m_speed; }

private:
    // Takes the bot's speed of the level being played (LevelTuning), if it gives one.
    void TakeLevelSpeed();

    std::vector<std::vector<engine::Vec3>> m_botLines;
    engine::RandomStream m_random;
    bool m_isCanChangeDrill = true;
    static engine::Ref<BotController> _instance;
};
