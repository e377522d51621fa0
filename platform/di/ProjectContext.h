#pragma once
// The project-wide context: the container that lives for the whole run.
//
// Install() runs once: it raises the static PreInstall event (where a run-on-load hook may
// edit the list of plain installers), runs the plain installers in list order, then the
// component installers of the context template "ProjectContext" when the assets have one
// (instantiated and kept across scene loads), fills FromInstance objects, makes the NonLazy
// objects, and calls Initialize on everything bound under IInitializable. Shutdown() calls
// Dispose on what is bound under IDisposable and drops the context.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "platform/di/DiContainer.h"
#include "platform/di/Installer.h"

namespace platform::di {

class ProjectContext {
public:
    using PreInstallHandler = std::function<void()>;
    // Raised when the context is about to run its installers.
    static engine::Event<PreInstallHandler> PreInstall;

    // The context (made, not yet installed, on first use).
    static ProjectContext& Instance();
    static bool HasInstance();
    // Installs the instance once; later calls do nothing.
    static ProjectContext& EnsureIsInstalled();
    // Disposes and drops the instance (the next Instance() is a new, empty context).
    static void Shutdown();

    DiContainer& Container() { return m_container; }
    bool installed() const { return m_installed; }

    const std::vector<InstallerPtr>& NormalInstallers() const { return m_normalInstallers; }
    void SetNormalInstallers(std::vector<InstallerPtr> installers) {
        m_normalInstallers = std::move(installers);
    }

    // Path of the context template whose component installers run after the plain ones.
    static constexpr const char* kTemplatePath = "ProjectContext";

    void Install();

private:
    ProjectContext() = default;
    DiContainer m_container;
    std::vector<InstallerPtr> m_normalInstallers;
    bool m_installed = false;
    bool m_installing = false;
    engine::RefBase m_contextObject;
};

}  // namespace platform::di
