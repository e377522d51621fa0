#pragma once
// A component installer that turns a template into a service component: the T component of
// a new instance of the template, bound under T and every interface T implements, made once
// when the container starts (single, non-lazy).
//
// The template is named by its resource path, as set in the editor.
#include <string>

#include "engine/core/TypeRegistry.h"
#include "platform/di/DiContainer.h"
#include "platform/di/Installer.h"

namespace Tavok::Core::Installers {

template <class T>
class TemplateInstaller : public platform::di::ComponentInstaller {
    static_assert(std::is_base_of_v<engine::Component, T>, "the service must be a component");

public:
    void InstallBindings() override {
        Container()
            .template BindInterfacesAndSelfTo<T>()
            .template FromComponentInNewTemplate<T>(m_template)
            .AsSingle()
            .NonLazy();
    }

    const std::string& Template() const { return m_template; }
    void SetTemplate(std::string path) { m_template = std::move(path); }

    static void Describe(engine::TypeBuilder<TemplateInstaller>& t) {
        t.Field("m_template", &TemplateInstaller::m_template);
    }

private:
    std::string m_template;
};

}  // namespace Tavok::Core::Installers
