/*
 * Drives the bot from level start onward. OnStart fills the two strokes and subscribes to the
 * level's start event, whose handler renews the random stream, takes the level's speed and then
 * runs OnSetStartLevelValue. After that each physics step moves the bot and, when the change flag
 * is up, starts a routine that picks a stroke, mounts new drills and holds the flag down while it
 * waits.
 */
#include "game/vehicles/BotController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneSingleton.h"
#include "game/level_flow/LevelManager.h"
#include "game/level_flow/LevelTuning.h"
#include "game/vehicles/BotStrokes.h"
#include "game/vehicles/DrillBuilder.h"

engine::Ref<BotController> BotController::_instance;

void BotController::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void BotController::OnStart() {
    m_botLines = {std::vector<engine::Vec3>(BotStrokes::kStroke0.begin(), BotStrokes::kStroke0.end()),
                  std::vector<engine::Vec3>(BotStrokes::kStroke1.begin(), BotStrokes::kStroke1.end())};
    // With no LevelManager at this point nothing is subscribed, and this class never seeds its
    // stream.
    if (LevelManager* level = LevelManager::Instance())
        level->OnStartLevel.Add([this] {
            // The bot's own stream, begun afresh at every start: the run's seed and the level
            // (its template) decide its choices.
            const LevelManager* manager = LevelManager::Instance();
            m_random = engine::Engine::Current()->MakeStream(
                "bot", manager ? static_cast<uint64_t>(manager->level()) : 0);
            TakeLevelSpeed();
            OnSetStartLevelValue();
        });
}

void BotController::TakeLevelSpeed() {
    // The level's own speed for the bot, when it has one; the level exists by the time the race starts.
    if (LevelTuning* tuning = LevelTuning::Instance())
        if (tuning->botSpeed() > 0.0f) m_speed = tuning->botSpeed();
}

void BotController::OnPhysicsStep() {
    BeginStep();
    // BeginStep runs even before the start; movement and drill changes wait for it.
    if (!m_isStartLevel) return;
    Move(engine::Time::deltaTime());
    if (m_isCanChangeDrill) StartRoutine(MeshGenerated());
}

engine::Routine BotController::MeshGenerated() {
    // Lowered before the wait, so the physics steps during it start no second routine.
    m_isCanChangeDrill = false;
    int index = m_random.Range(0, 2);
    // An index past the list mounts nothing this round, but the wait still follows and the next
    // round draws again.
    if (index < static_cast<int>(m_botLines.size())) {
        // A copy: the builder rewrites its input in place.
        std::vector<engine::Vec3> stroke = m_botLines[static_cast<size_t>(index)];
        if (!stroke.empty())
            engine::Log::Info("Bot drill stroke {} starts at ({}, {}, {})", index, stroke[0].x, stroke[0].y,
                              stroke[0].z);
        MeshDrillsGenerate(stroke);
    }
    co_await engine::WaitSeconds{1.5f};
    m_isCanChangeDrill = true;
}

void BotController::MeshDrillsGenerate(std::vector<engine::Vec3>& points) {
    DrillBuilder::MeshDrillsGenerate(points, m_drills, m_maskSpawn, sceneObject(),
                                     DrillBuilder::Mounting::ClearThenSet);
}

void BotController::Describe(engine::TypeBuilder<BotController>& t) {
    DescribeRig(t, {RigField::Drills, RigField::DrillSpawnCentre, RigField::RotateSpeed, RigField::MaskSpawn,
                    RigField::Particle, RigField::Speed});
    t.Field("m_botLines", &BotController::m_botLines);
    t.Field("m_isCanChangeDrill", &BotController::m_isCanChangeDrill);
    // Described in a separate call so that this rig field comes after the bot's own two.
    DescribeRig(t, {RigField::IsStartLevel});
}
