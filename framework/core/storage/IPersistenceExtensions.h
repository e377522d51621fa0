#pragma once
#include <string>

#include "framework/core/storage/IPersistence.h"

namespace Tavok::Storage {

class IPersistenceExtensions {
public:
    // The fully qualified class name of the persisting object itself (not of its payload):
    // its namespace, a dot, its class name.
    static std::string GetDefaultSaveKey(const IPersistence& persistence) {
        return platform::di::DottedTypeName(typeid(persistence));
    }
};

}  // namespace Tavok::Storage
