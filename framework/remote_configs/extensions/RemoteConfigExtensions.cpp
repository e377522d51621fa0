/*
 * Walks the registered fields of a config asset, builds a marker for each field that carries one,
 * and hands field, marker and address to a callback. Reading turns each value into JSON text,
 * while writing parses text and stores it through the marker. Both share one walk, so they see the
 * same fields in the same order.
 */
#include "framework/remote_configs/extensions/RemoteConfigExtensions.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/compat/FromChars.h"
#include "engine/core/TypeRegistry.h"
#include "framework/remote_configs/attributes/RemoteField.h"

namespace Tavok::Core::RemoteConfigs::Extensions {

namespace {

using Attributes::RemoteField;

const engine::TypeInfo& TypeOfConfig(const RemoteConfig& origin) {
    const engine::TypeInfo* t = engine::TypeRegistry::Instance().TypeOf(&origin);
    if (!t)
        throw std::logic_error(fmt::format("remote config of unregistered type {}", typeid(origin).name()));
    return *t;
}

// Visits each marked field with its marker and the field's address in `origin`.
template <class F>
void ForEachMarkedField(const RemoteConfig& origin, F&& f) {
    const engine::TypeInfo& type = TypeOfConfig(origin);
    // One walk serves reading and writing, so const is dropped here. GetRemappedData takes the
    // address only to read, and SetJson starts from a non-const asset.
    auto* object = const_cast<RemoteConfig*>(static_cast<const RemoteConfig*>(&origin));
    type.ForEachFieldOwnFirst([&](const engine::FieldInfo& info) {
        std::unique_ptr<RemoteField> marker = RemoteField::FromField(info);
        if (!marker) return;
        void* instance = info.owner->fromObject(object);
        f(info, *marker, info.In(instance));
    });
}

// A float is written as its shortest decimal form, so 0.3f reads 0.3 rather than the
// digits of its widened double; whole numbers keep the ".0" of a JSON float.
engine::Json FloatJson(float v) {
    // JSON has no NaN or infinity, so both are written as null.
    if (!std::isfinite(v)) return nullptr;
    std::string shortest = fmt::format("{}", v);
    double d = 0;
    engine::compat::FromChars(shortest.data(), shortest.data() + shortest.size(), d);
    return d;
}

std::string JsonText(const engine::FieldInfo& info, void* field) {
    if (info.valueType == std::type_index(typeid(float)))
        return FloatJson(*static_cast<float*>(field)).dump();
    engine::WriteContext plain;
    return info.ops->Write(field, plain).dump();
}

}  // namespace

RemappedData RemoteConfigExtensions::GetRemappedData(const RemoteConfig& origin) {
    RemappedData data;
    ForEachMarkedField(origin, [&](const engine::FieldInfo& info, const RemoteField& marker, void* field) {
        // A linear search over a vector keeps the order in which fields were found, which a sorted
        // map would lose.
        for (const auto& entry : data)
            if (entry.first == marker.Name())
                throw DuplicateRemoteNameError(
                    fmt::format("An item with the same key has already been added. Key: {}", marker.Name()));
        data.emplace_back(marker.Name(), JsonText(info, field));
    });
    return data;
}

void RemoteConfigExtensions::SetJson(RemoteConfig& origin, const std::string& fieldName,
                                     const std::string& value) {
    ForEachMarkedField(origin, [&](const engine::FieldInfo& info, const RemoteField& marker, void* field) {
        if (marker.Name() != fieldName) return;
        std::any parsed;
        // Text that does not parse skips this field and the walk goes on, since several fields may
        // share the name. If Store throws, fields set earlier in the walk keep their new values.
        if (marker.TryParse(value, parsed)) marker.Store(info, field, parsed);
    });
}

}  // namespace Tavok::Core::RemoteConfigs::Extensions
