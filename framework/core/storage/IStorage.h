#pragma once
// The storage service: payloads as JSON text in string entries of the settings store.
#include <string>

#include "framework/core/storage/IPersistence.h"
#include "platform/rx/Observable.h"

namespace Tavok::Storage {

class IStorage {
public:
    virtual ~IStorage() = default;
    // True when a non-empty string is stored under the key.
    virtual platform::rx::ObservablePtr<bool> HasProperty(const std::string& propertyName) = 0;
    // True when the stored text was read into a new payload; false (logged) on any error, the
    // payload then unchanged.
    virtual platform::rx::ObservablePtr<bool> Load(IPersistence* loadingObject,
                                                   const std::string& keyName) = 0;
    // Stores the payload's JSON text under the key. False (logged, nothing stored) when the
    // payload cannot be written or the settings store cannot save it to disk.
    virtual bool Save(const IPersistence* savingObject, const std::string& keyName) = 0;

    template <class T>
    requires std::derived_from<T, IPersistence> platform::rx::ObservablePtr<bool> Load(
        T& loadingObject, const std::string& keyName) {
        return Load(static_cast<IPersistence*>(&loadingObject), keyName);
    }
    template <class T>
    requires std::derived_from<T, IPersistence>
    bool Save(const T& savingObject, const std::string& keyName) {
        return Save(static_cast<const IPersistence*>(&savingObject), keyName);
    }
};

}  // namespace Tavok::Storage
