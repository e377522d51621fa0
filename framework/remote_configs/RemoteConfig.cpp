/*
 * Lists a settings asset's marked fields as text and passes on assignments by remote name, leaving
 * the field walk to RemoteConfigExtensions.
 */
#include "framework/remote_configs/RemoteConfig.h"

#include "framework/remote_configs/extensions/RemoteConfigExtensions.h"

namespace Tavok::Core::RemoteConfigs {

std::string RemoteConfig::GetConfigJson() const {
    std::string text;
    // Two fields sharing a remote name throw here, before any text is returned.
    for (const auto& [name, json] : Extensions::RemoteConfigExtensions::GetRemappedData(*this))
        text += name + " - " + json + " \n";
    return text;
}

void RemoteConfig::SetJsonToConfig(const std::string& fieldName, const std::string& value) {
    Extensions::RemoteConfigExtensions::SetJson(*this, fieldName, value);
}

}  // namespace Tavok::Core::RemoteConfigs
