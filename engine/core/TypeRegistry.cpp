/*
 * Answers questions about registered types by walking the links between their descriptions. IsA
 * and UpCast follow every entry of `bases`, interfaces included, while lookups of fields and
 * operations by name climb through the first base alone. The registry owns each TypeInfo through
 * m_byType and hands out plain pointers; m_byName is a second index onto such objects. An unknown
 * name or type gives null.
 */
#include "engine/core/TypeRegistry.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodecs.h"

namespace engine {

bool TypeInfo::IsA(const TypeInfo* other) const {
    if (!other) return false;
    if (this == other) return true;
    for (const TypeInfo* b : bases)
        if (b && b->IsA(other)) return true;
    return false;
}

void* TypeInfo::UpCast(void* instance, const TypeInfo* target) const {
    if (!instance || !target) return nullptr;
    if (this == target) return instance;
    // Converts one base at a time because an interface may sit at an offset inside the object. The
    // null checks skip the placeholder that AddInterface puts first when a type has no class base.
    for (size_t i = 0; i < bases.size(); ++i)
        if (bases[i] && i < baseCasts.size() && baseCasts[i])
            if (void* p = bases[i]->UpCast(baseCasts[i](instance), target)) return p;
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (const FieldInfo& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (const OperationInfo& o : t->operations)
            if (o.name == n) return &o;
    return nullptr;
}

void FieldInfo::ReadInto(void* instance, const Json& j, ReadContext& ctx) const {
    ops->Read(In(instance), j, ctx);
    if (j.is_number()) {
        double v = j.get<double>();
        // Written as a negation so that NaN, which fails both comparisons, is refused too. Values
        // that are not JSON numbers skip the range.
        if (!(v >= minValue && v <= maxValue))
            throw FieldError(
                fmt::format("{} is outside the allowed range {} to {}", j.dump(), minValue, maxValue));
    }
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry r;
    return r;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index t) const {
    auto it = m_byType.find(t);
    return it == m_byType.end() ? nullptr : it->second.get();
}

TypeInfo* TypeRegistry::Mutable(std::type_index t) {
    auto it = m_byType.find(t);
    return it == m_byType.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [k, v] : m_byType) out.push_back(v.get());
    return out;
}

}  // namespace engine
