/*
 * Puts the framework's own bindings at the front of the project-wide container.
 * ProjectContextRegistration subscribes a handler to the pre-install event; when that fires, the
 * handler places a CoreInstaller at the head of the installer list, whose InstallBindings then
 * fills the container. The subscription must therefore be made before the context is installed.
 */
#include "framework/core/installers/CoreInstaller.h"

#include <memory>

#include "framework/ads/IAds.h"
#include "framework/ads/TavokAdsSimulationConfig.h"
#include "framework/ads/TavokAdsSimulator.h"
#include "framework/analytics/IAnalytics.h"
#include "framework/analytics/TavokAnalitycsDummy.h"
#include "framework/core/commands/ActionCommand.h"
#include "framework/core/storage/IStorage.h"
#include "framework/core/storage/Storage.h"
#include "platform/di/DiContainer.h"
#include "platform/di/ProjectContext.h"
#include "platform/di/SignalBus.h"

namespace Tavok::Core {

namespace {
engine::EventToken& RegistrationToken() {
    // Zero means not subscribed yet. The static is shared by all calls, which is how a second
    // registration is noticed.
    static engine::EventToken token = 0;
    return token;
}
}  // namespace

void CoreInstaller::ProjectContextRegistration() {
    engine::EventToken& token = RegistrationToken();
    if (token) return;
    token = platform::di::ProjectContext::PreInstall.Add(&CoreInstaller::OnPreInstallProjectContext);
}

void CoreInstaller::OnPreInstallProjectContext() {
    platform::di::ProjectContext& context = platform::di::ProjectContext::Instance();
    std::vector<platform::di::InstallerPtr> installers = context.NormalInstallers();
    // Works on a copy of the list and writes it back: [A, B] becomes [CoreInstaller, A, B]. Each
    // call adds another entry, so the handler must be subscribed just once.
    installers.insert(installers.begin(), std::make_shared<CoreInstaller>());
    context.SetNormalInstallers(std::move(installers));
}

void CoreInstaller::InstallBindings() {
    platform::di::DiContainer& c = Container();
    platform::di::SignalBusInstaller::Install(c);
    c.Bind<Modules::Core::Scripts::TavokAdsSimulationConfig>().FromInstance(
        std::make_shared<Modules::Core::Scripts::TavokAdsSimulationConfig>());
    c.Bind<Storage::IStorage>().To<Storage::Storage>().AsSingle();
    using Commands::custom::ActionCommand;
    c.BindFactory<ActionCommand::Action, ActionCommand, ActionCommand::Factory>();
    c.Bind<Ads::IAds>().To<Modules::Core::Scripts::TavokAdsSimulator>().AsCached();
    c.Bind<Analytics::IAnalytics>().To<Modules::Core::Scripts::TavokAnalitycsDummy>().AsCached();
}

}  // namespace Tavok::Core
