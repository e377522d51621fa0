/*
 * Saves and loads payloads as JSON text through the settings store of the running engine. Save
 * takes the payload out of the object, serializes it and writes the text under the key; Load reads
 * the text back, builds a new payload of the current one's type and hands it to the object. Both
 * use the same serializer settings, and both turn standard exceptions into a log entry and false.
 * The class holds no state, so the engine is looked up on each use.
 */
#include "framework/core/storage/Storage.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"

namespace Tavok::Storage {

using platform::rx::Observable;

namespace {

// Throws instead of returning null, so that Load and Save report a missing engine through their
// catch blocks.
engine::SettingsStore& Store() {
    engine::Engine* e = engine::Engine::Current();
    if (!e) throw std::runtime_error("no running engine (the settings store is not available)");
    return e->settings();
}

// C++ exceptions carry no stack; the most useful trace here is the kind of error and, for
// JSON errors, the member path where reading stopped.
std::string TraceOf(const std::exception& e) {
    // On a reference to a polymorphic object typeid gives the type that was thrown, not
    // std::exception.
    std::string t = "   at " + platform::di::CppTypeName(typeid(e));
    if (auto* j = dynamic_cast<const platform::json::JsonError*>(&e))
        if (!j->path().empty()) t += " in " + j->path();
    return t;
}

}  // namespace

platform::json::JsonSettings Storage::SerializerSettings() {
    platform::json::JsonSettings s;
    s.typeNames = true;
    s.ignoreNull = true;
    s.indented = true;
    return s;
}

platform::rx::ObservablePtr<bool> Storage::HasProperty(const std::string& propertyName) {
    bool has = false;
    // Tested here because Store() would throw and this method has no catch block. A missing key
    // reads as the empty default, so it looks the same as a stored empty string.
    if (engine::Engine::Current())
        has = !Store().GetString(propertyName, "").empty();
    else
        engine::Log::Error("Storage.HasProperty '{}': no running engine", propertyName);
    return Observable::Return(has);
}

platform::rx::ObservablePtr<bool> Storage::Load(IPersistence* loadingObject, const std::string& keyName) {
    try {
        if (!loadingObject) throw std::invalid_argument("there is no object to load into");
        std::string text = Store().GetString(keyName, "");
        platform::json::JsonSettings settings = SerializerSettings();
        platform::json::Box current = loadingObject->Persistence();
        if (!current) throw std::invalid_argument("the payload is empty, so there is no type to read into");
        platform::json::Box loaded =
            platform::json::JsonSerializer::Deserialize(text, *current.type(), settings);
        // Runs only after Deserialize has returned, so an error while reading leaves the old
        // payload in place.
        loadingObject->SetPersistence(std::move(loaded));
        return Observable::Return(true);
    } catch (const std::exception& e) {
        engine::Log::Error("Error on load {0} by key '{1}': {2}\r\n{3}",
                           loadingObject ? loadingObject->ToString() : std::string("null"), keyName, e.what(),
                           TraceOf(e));
        return Observable::Return(false);
    }
}

bool Storage::Save(const IPersistence* savingObject, const std::string& keyName) {
    try {
        if (!savingObject) throw std::invalid_argument("there is no object to save");
        std::string text =
            platform::json::JsonSerializer::Serialize(savingObject->Persistence(), SerializerSettings());
        // The store refuses a file over its size limit, or a disk that fails: that is no save.
        if (!Store().SetStringSaved(keyName, text))
            throw std::runtime_error("the settings store could not write it to disk");
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error("Error on save {0} by key '{1}': {2}\r\n{3}",
                           savingObject ? savingObject->ToString() : std::string("null"), keyName, e.what(),
                           TraceOf(e));
        return false;
    }
}

}  // namespace Tavok::Storage
