/*
 * Adapts the float parser to std::any; the result holds a float even on failure, when it is 0.
 */
#include "framework/remote_configs/attributes/RemoteFloatField.h"

namespace Tavok::Core::RemoteConfigs::Attributes {

bool RemoteFloatField::TryParse(const std::string& stringValue, std::any& convertedValue) const {
    float v = 0.0f;
    bool ok = TryParse(stringValue, v);
    convertedValue = v;
    return ok;
}

}  // namespace Tavok::Core::RemoteConfigs::Attributes
