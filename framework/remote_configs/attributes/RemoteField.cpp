/*
 * Keeps a table from marker key to factory, builds from it the marker a field carries, and checks
 * types before a parsed value reaches the field's raw memory.
 */
#include "framework/remote_configs/attributes/RemoteField.h"

#include <fmt/format.h>

#include <map>

#include "engine/core/TypeRegistry.h"
#include "framework/remote_configs/attributes/RemoteFloatField.h"

namespace Tavok::Core::RemoteConfigs::Attributes {

namespace {

// Built on the first call, so RegisterKind also works during another file's static initialisation.
std::map<std::string, RemoteField::Factory, std::less<>>& Kinds() {
    static std::map<std::string, RemoteField::Factory, std::less<>> kinds = {
        {RemoteFloatField::kMarker,
         [](std::string name) { return std::make_unique<RemoteFloatField>(std::move(name)); }},
    };
    return kinds;
}

}  // namespace

void RemoteField::RegisterKind(std::string markerKey, Factory factory) {
    Kinds()[std::move(markerKey)] = std::move(factory);
}

std::unique_ptr<RemoteField> RemoteField::FromField(const engine::FieldInfo& info) {
    const auto& kinds = Kinds();
    // The first marker with a known key wins; other keys are skipped.
    for (const auto& [key, value] : info.markers)
        if (auto it = kinds.find(key); it != kinds.end()) return it->second(value);
    return nullptr;
}

void RemoteField::Store(const engine::FieldInfo& info, void* field, const std::any& value) const {
    // Assign casts the untyped pointer unchecked, so the value, the field and the marker must
    // agree on the type first.
    if (info.valueType != std::type_index(value.type()) || info.valueType != ValueType())
        throw RemoteFieldTypeError(
            fmt::format("remote field '{}': field '{}' cannot hold the parsed value", m_name, info.name));
    Assign(field, value);
}

}  // namespace Tavok::Core::RemoteConfigs::Attributes
