#pragma once
// What the application calls before its first scene loads: registers the framework's types,
// runs CoreInstaller's run-on-load hook and installs the project-wide context (CoreInstaller
// first, then the component installers of the "ProjectContext" template, which create the
// attribution start-up component). ShutdownFramework disposes the context at exit.
namespace engine {
class Engine;
}

namespace Tavok::Core {

// `engine` must be the current engine (the context's objects go into its scene).
void InstallFramework(engine::Engine& engine);
void ShutdownFramework();

}  // namespace Tavok::Core
