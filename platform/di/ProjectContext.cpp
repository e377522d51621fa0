/*
 * Keeps a single, lazily made project context in a function-local slot and drives it from install
 * to shutdown. Installing fills the container from the plain installers first and the template's
 * component installers second. Injection and object creation come after both, so an object built
 * there can depend on bindings from either source. Shutdown disposes the bound objects while the
 * container still exists, then empties the slot.
 */
#include "platform/di/ProjectContext.h"

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace platform::di {

engine::Event<ProjectContext::PreInstallHandler> ProjectContext::PreInstall;

namespace {
std::unique_ptr<ProjectContext>& Slot() {
    static std::unique_ptr<ProjectContext> s;
    return s;
}
}  // namespace

ProjectContext& ProjectContext::Instance() {
    auto& s = Slot();
    if (!s) s.reset(new ProjectContext());
    return *s;
}

bool ProjectContext::HasInstance() {
    return static_cast<bool>(Slot());
}

ProjectContext& ProjectContext::EnsureIsInstalled() {
    ProjectContext& c = Instance();
    c.Install();
    return c;
}

void ProjectContext::Shutdown() {
    auto& s = Slot();
    if (!s) return;
    s->m_container.DisposeAll();
    engine::SceneObject* o = static_cast<engine::SceneObject*>(s->m_contextObject.object());
    if (o && engine::Engine::Current()) engine::Destroy(o);
    s.reset();
}

void ProjectContext::Install() {
    // The second flag covers re-entry: a PreInstall handler or installer calling
    // EnsureIsInstalled() gets the context back, still partly installed, without starting another
    // pass.
    if (m_installed || m_installing) return;
    m_installing = true;
    PreInstall.Raise();
    // A copy: an installer may not change the list it is run from.
    std::vector<InstallerPtr> installers = m_normalInstallers;
    for (auto& i : installers)
        if (i) i->InstallInto(m_container);
    engine::Engine* e = engine::Engine::Current();
    if (e && e->assets().TemplateExists(kTemplatePath)) {
        if (auto tmpl = e->assets().LoadTemplate(kTemplatePath)) {
            engine::SceneObject* obj = engine::Instantiate(*tmpl);
            if (obj) {
                engine::KeepAcrossLoads(obj);
                m_contextObject = engine::RefBase(obj->refSlot());
                std::vector<ComponentInstaller*> found;
                obj->GetComponentsInChildren<ComponentInstaller>(found, true);
                for (ComponentInstaller* ci : found) ci->InstallInto(m_container);
            }
        }
    }
    m_container.InjectInstances();
    m_container.ResolveNonLazy();
    // Set before InitializeAll(), so code run from there sees installed() as true.
    m_installed = true;
    m_installing = false;
    m_container.InitializeAll();
}

}  // namespace platform::di
