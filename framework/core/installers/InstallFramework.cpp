/*
 * Brings the framework up and down around the project-wide context, provided that the engine
 * passed in is the current one.
 */
#include "framework/core/installers/InstallFramework.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "framework/FrameworkTypes.h"
#include "framework/core/installers/CoreInstaller.h"
#include "platform/di/ProjectContext.h"

namespace Tavok::Core {

void InstallFramework(engine::Engine& engine) {
    if (engine::Engine::Current() != &engine) {
        engine::Log::Error("InstallFramework: the engine given is not the running one; nothing installed");
        return;
    }
    // Types come first, then the hook, since installing the context fires the event the hook
    // listens to.
    RegisterFrameworkTypes();
    CoreInstaller::ProjectContextRegistration();
    platform::di::ProjectContext::EnsureIsInstalled();
}

void ShutdownFramework() {
    platform::di::ProjectContext::Shutdown();
}

}  // namespace Tavok::Core
