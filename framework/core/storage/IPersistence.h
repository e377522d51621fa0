#pragma once
// An object whose payload the storage service saves and loads.
#include <string>

#include "platform/di/TypeNames.h"
#include "platform/json/Box.h"

namespace Tavok::Storage {

class IPersistence {
public:
    virtual ~IPersistence() = default;

    // Kept by the persisting object; the storage service neither reads nor sets it.
    virtual bool JustCreate() const = 0;
    virtual void SetJustCreate(bool value) = 0;

    // The payload. At load time its current runtime type decides what the stored text is read
    // into, so it must be set before a load.
    virtual platform::json::Box Persistence() const = 0;
    virtual void SetPersistence(platform::json::Box value) = 0;

    // The object's text form: its fully qualified class name ("Game.Progress").
    virtual std::string ToString() const { return platform::di::DottedTypeName(typeid(*this)); }
};

}  // namespace Tavok::Storage
