/*
 * Binds SignalBus in the given container as a single shared instance.
 */
#include "platform/di/DiContainer.h"
#include "platform/di/SignalBus.h"

namespace platform::di {

void SignalBusInstaller::Install(DiContainer& container) {
    container.Bind<SignalBus>().AsSingle();
}

}  // namespace platform::di
