#pragma once
// Finds the marked fields of a RemoteConfig and reads and writes them by remote name.
//
// Marked fields are the registered instance fields, of any access level, of the asset's
// class and all its bases that carry a remote-field marker. They are visited the asset's
// own class first, then its base, and so on up, each class's fields in declaration order,
// and are found anew on every call.
#include <string>
#include <utility>
#include <vector>

#include "framework/remote_configs/RemoteConfig.h"

namespace Tavok::Core::RemoteConfigs::Extensions {

// Remote names mapped to JSON texts, in the order they were found.
using RemappedData = std::vector<std::pair<std::string, std::string>>;

class DuplicateRemoteNameError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class RemoteConfigExtensions {
public:
    // Each marked field's remote name with its current value as compact JSON text (a float 30
    // reads "30.0", an empty reference "null"). Two fields with the same remote name throw
    // DuplicateRemoteNameError.
    static RemappedData GetRemappedData(const RemoteConfig& origin);

    // For every marked field whose remote name equals `fieldName` exactly (case-sensitive),
    // parses `value` with the field's marker and stores the result when it parsed. Nothing
    // matching or nothing parsing leaves the asset unchanged. A marker whose value does not
    // fit its field throws Attributes::RemoteFieldTypeError.
    static void SetJson(RemoteConfig& origin, const std::string& fieldName, const std::string& value);
};

}  // namespace Tavok::Core::RemoteConfigs::Extensions
