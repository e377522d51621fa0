#pragma once
// The framework's composition root: binds the framework services in the project-wide
// context, ahead of every other plain installer listed there.
//
//   1  the signal bus                 the container's signal-bus installer
//   2  TavokAdsSimulationConfig       a fresh instance with its defaults (cached)
//   3  IStorage                       Storage (single)
//   4  ActionCommand::Factory         a one-argument factory of action commands
//   5  IAds                           TavokAdsSimulator (cached, made on first request)
//   6  IAnalytics                     TavokAnalitycsDummy (cached, made on first request)
#include "platform/di/Installer.h"

namespace Tavok::Core {

class CoreInstaller : public platform::di::Installer {
public:
    // The run-on-load hook: subscribes OnPreInstallProjectContext to the project-wide context's
    // pre-install event. Once per run; later calls do nothing.
    static void ProjectContextRegistration();
    // Puts a new CoreInstaller at the head of the project-wide context's plain installers.
    static void OnPreInstallProjectContext();

    void InstallBindings() override;
};

}  // namespace Tavok::Core
