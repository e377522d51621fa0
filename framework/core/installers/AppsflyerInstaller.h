#pragma once
// Creates the attribution start-up component from its template when its container starts.
#include "framework/analytics/appsflyer/AppsFlyerManager.h"
#include "framework/core/installers/TemplateInstaller.h"

namespace Tavok::Appsflyer::Installers {

class AppsflyerInstaller : public Core::Installers::TemplateInstaller<AppsFlyerManager> {
public:
    static void Describe(engine::TypeBuilder<AppsflyerInstaller>&) {}
};

}  // namespace Tavok::Appsflyer::Installers
