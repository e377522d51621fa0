#pragma once
// Installers make bindings. A plain installer is an ordinary object listed in a context; a
// component installer sits on a scene object or a context template.
#include <memory>

#include "engine/core/Component.h"

namespace platform::di {

class DiContainer;

class Installer {
public:
    virtual ~Installer() = default;
    virtual void InstallBindings() = 0;
    // Installs with `container` as Container().
    void InstallInto(DiContainer& container) {
        m_container = &container;
        InstallBindings();
    }

protected:
    DiContainer& Container() const { return *m_container; }

private:
    DiContainer* m_container = nullptr;
};

using InstallerPtr = std::shared_ptr<Installer>;

class ComponentInstaller : public engine::Component {
public:
    virtual void InstallBindings() = 0;
    void InstallInto(DiContainer& container) {
        m_container = &container;
        InstallBindings();
    }

protected:
    DiContainer& Container() const { return *m_container; }

private:
    DiContainer* m_container = nullptr;
};

}  // namespace platform::di
