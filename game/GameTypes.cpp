/*
 * Fills the shared type registry with the game's components, plain data types and one asset type,
 * each under a text name and, where it has one, with its base. The engine's own types go in first,
 * because nearly every entry names engine::Component or engine::Asset as its base. The game's own
 * bases likewise stand above the types built on them: VehicleRig before the two controllers,
 * GridSpawner before MaskGenerator and test. No state is kept here; everything lands in the
 * registry behind TypeRegistry::Instance().
 */
#include "game/GameTypes.h"

#include "engine/core/Registration.h"
#include "game/debug/FPSCounter.h"
#include "game/drawing/LineManager.h"
#include "game/effects/Burst.h"
#include "game/effects/CrateFeedback.h"
#include "game/effects/MuteButton.h"
#include "game/effects/PausedNotice.h"
#include "game/effects/PickupFeedback.h"
#include "game/effects/RockShove.h"
#include "game/effects/ScreenConfetti.h"
#include "game/effects/SoundOnShow.h"
#include "game/effects/Sparkle.h"
#include "game/effects/StrokeEcho.h"
#include "game/effects/VehicleFeedback.h"
#include "game/level_flow/CameraController.h"
#include "game/level_flow/Finish.h"
#include "game/level_flow/HudClearance.h"
#include "game/level_flow/LevelHint.h"
#include "game/level_flow/LevelLabel.h"
#include "game/level_flow/LevelManager.h"
#include "game/level_flow/LevelTuning.h"
#include "game/level_flow/RaceClock.h"
#include "game/level_flow/RaceProgress.h"
#include "game/mesh/SectionPoint.h"
#include "game/obstacles/Box.h"
#include "game/obstacles/ColorObstacle.h"
#include "game/obstacles/DestructibleObstacle.h"
#include "game/obstacles/Diamond.h"
#include "game/obstacles/RotatedObstacle.h"
#include "game/terrain/GridSpawner.h"
#include "game/terrain/Mask.h"
#include "game/terrain/MaskGenerator.h"
#include "game/terrain/MaskManager.h"
#include "game/terrain/SpriteCleaner.h"
#include "game/terrain/WaterPocket.h"
#include "game/terrain/test.h"
#include "game/theme/MaterialChanger.h"
#include "game/theme/MaterialColorStorage.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"
#include "game/vehicles/VehicleRig.h"

// A new type needs its header in the list above and a line here. The compiler checks the template
// arguments, but the name is a plain string that nothing ties to the class: renaming a class
// leaves its registered name as it was until the string is changed too.
void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    // Must stay a reference: entries added to a copy would be lost when the function returns.
    engine::TypeRegistry& r = engine::TypeRegistry::Instance();
    // Level flow and drawing.
    r.Register<LevelManager, engine::Component>("LevelManager");
    r.Register<CameraController, engine::Component>("CameraController");
    r.Register<Finish, engine::Component>("Finish");
    r.Register<LevelLabel, engine::Component>("LevelLabel");
    r.Register<LevelTuning, engine::Component>("LevelTuning");
    r.Register<RaceClock, engine::Component>("RaceClock");
    r.Register<RaceProgress, engine::Component>("RaceProgress");
    r.Register<HudClearance, engine::Component>("HudClearance");
    // Registered without a base, unlike the components around it, so the entry states no link to
    // engine::Component.
    r.Register<LevelTip>("LevelTip");
    r.Register<LevelHint, engine::Component>("LevelHint");
    r.Register<LineManager, engine::Component>("LineManager");
    // Vehicles and their drills.
    r.Register<VehicleRig, engine::Component>("VehicleRig");
    // Names the direct base, VehicleRig, not engine::Component. The rig's own entry just above
    // supplies the next link, which completes the chain from controller to component.
    r.Register<PlayerController, VehicleRig>("PlayerController");
    r.Register<BotController, VehicleRig>("BotController");
    // Like LevelTip, a type without a registered base.
    r.Register<SectionPoint>("SectionPoint");
    // Terrain.
    r.Register<MaskManager, engine::Component>("MaskManager");
    r.Register<GridSpawner, engine::Component>("GridSpawner");
    // GridSpawner is the base here and for the next entry, so its own line has to remain above
    // both.
    r.Register<MaskGenerator, GridSpawner>("MaskGenerator");
    r.Register<test, GridSpawner>("test");
    r.Register<Mask, engine::Component>("Mask");
    r.Register<SpriteCleaner, engine::Component>("SpriteCleaner");
    r.Register<WaterPocket, engine::Component>("WaterPocket");
    // Obstacles and pickups.
    r.Register<ColorObstacle, engine::Component>("ColorObstacle");
    r.Register<DestructibleObstacle, engine::Component>("DestructibleObstacle");
    r.Register<RotatedObstacle, engine::Component>("RotatedObstacle");
    r.Register<Diamond, engine::Component>("Diamond");
    r.Register<Box, engine::Component>("Box");
    // Theme and debug aids.
    r.Register<MaterialColorStorage, engine::Asset>("MaterialColorStorage");
    // Back to components: MaterialColorStorage is the single entry based on engine::Asset.
    r.Register<MaterialChanger, engine::Component>("MaterialChanger");
    r.Register<FPSCounter, engine::Component>("FPSCounter");
    // Feedback: sound, particles and screens.
    r.Register<AutoDestroy, engine::Component>("AutoDestroy");
    // AutoDestroy, just above, is declared in Burst.h, so no header in the list bears its name.
    r.Register<CrateFeedback, engine::Component>("CrateFeedback");
    r.Register<VehicleFeedback, engine::Component>("VehicleFeedback");
    r.Register<PickupFeedback, engine::Component>("PickupFeedback");
    r.Register<RockShove, engine::Component>("RockShove");
    r.Register<Sparkle, engine::Component>("Sparkle");
    r.Register<SoundOnShow, engine::Component>("SoundOnShow");
    r.Register<MuteButton, engine::Component>("MuteButton");
    r.Register<PausedNotice, engine::Component>("PausedNotice");
    r.Register<ScreenConfetti, engine::Component>("ScreenConfetti");
    r.Register<StrokeEcho, engine::Component>("StrokeEcho");
}
