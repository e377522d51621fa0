#pragma once
// The base of settings assets whose marked fields can be listed and set by remote name.
#include <string>

#include "engine/assets/Assets.h"

namespace Tavok::Core::RemoteConfigs {

class RemoteConfig : public engine::Asset {
public:
    ~RemoteConfig() override = default;

    // One line per marked field: "<remote name> - <JSON value> \n".
    std::string GetConfigJson() const;
    // Sets every marked field named `fieldName` from `value` (see RemoteConfigExtensions::SetJson).
    void SetJsonToConfig(const std::string& fieldName, const std::string& value);

protected:
    RemoteConfig() = default;
};

}  // namespace Tavok::Core::RemoteConfigs
