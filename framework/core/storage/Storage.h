#pragma once
// The one implementation of IStorage, on the engine's settings store. All work is done inside
// the call; the streams it returns deliver their value on subscribe and complete.
#include "framework/core/storage/IStorage.h"
#include "platform/json/JsonSerializer.h"

namespace Tavok::Storage {

class Storage : public IStorage {
public:
    using IStorage::Load;
    using IStorage::Save;
    platform::rx::ObservablePtr<bool> HasProperty(const std::string& propertyName) override;
    platform::rx::ObservablePtr<bool> Load(IPersistence* loadingObject, const std::string& keyName) override;
    bool Save(const IPersistence* savingObject, const std::string& keyName) override;

    // Type names, null members left out, indented.
    static platform::json::JsonSettings SerializerSettings();
};

}  // namespace Tavok::Storage
