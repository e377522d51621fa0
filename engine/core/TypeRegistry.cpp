#include "engine/core/TypeRegistry.h"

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
        if (!(v >= minValue && v <= maxValue))
            throw FieldError(fmt::format("{} is outside the allowed range {} to {}", j.dump(), minValue, maxValue));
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

// ---- codecs ----

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

void ThrowWrongType(const char* expected, const Json& j) {
    throw FieldError(fmt::format("expected {}, got {}", expected, JsonTypeName(j)));
}

float ReadFloat(const Json& j) {
    if (!j.is_number()) ThrowWrongType("a number", j);
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw FieldError(fmt::format("{} is beyond the range of a 32-bit float", j.dump()));
    return static_cast<float>(d);
}

Color ReadColor(const Json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            auto hex = [&](size_t i) -> int {
                unsigned v = 0;
                for (size_t k = i; k < i + 2; ++k) {
                    char c = s[k];
                    v *= 16;
                    if (c >= '0' && c <= '9')
                        v += c - '0';
                    else if (c >= 'a' && c <= 'f')
                        v += c - 'a' + 10;
                    else if (c >= 'A' && c <= 'F')
                        v += c - 'A' + 10;
                    else
                        throw FieldError("bad colour \"" + s + "\"");
                }
                return static_cast<int>(v);
            };
            Color c(hex(1) / 255.0f, hex(3) / 255.0f, hex(5) / 255.0f,
                    s.size() == 9 ? hex(7) / 255.0f : 1.0f);
            return c;
        }
        throw FieldError("bad colour \"" + s + "\"");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        ThrowWrongType("a colour [r, g, b(, a)] or \"#rrggbb\"", j);
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        v[i] = ReadFloat(j[i]);
    }
    return Color(v[0], v[1], v[2], v[3]);
}

void ReadStructFields(const TypeInfo& t, void* instance, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) ThrowWrongType("an object", j);
    if (++ctx.depth > 64) throw FieldError("nested too deeply");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = t.FindField(it.key());
        if (!f) throw FieldError(fmt::format("unknown field '{}' of {}", it.key(), t.name));
        try {
            f->ReadInto(instance, it.value(), ctx);
        } catch (const FieldError& e) {
            throw FieldError(fmt::format("{}: {}", it.key(), e.what()));
        }
    }
    --ctx.depth;
}

Json WriteStructFields(const TypeInfo& t, const void* instance, const WriteContext& ctx) {
    Json out = Json::object();
    t.ForEachFieldBaseFirst(
        [&](const FieldInfo& f) { out[f.name] = f.ops->Write(f.In(const_cast<void*>(instance)), ctx); });
    return out;
}

void CopyStructFields(const TypeInfo& t, void* dst, const void* src, const CopyContext& ctx) {
    t.ForEachFieldBaseFirst(
        [&](const FieldInfo& f) { f.ops->Copy(f.In(dst), f.In(const_cast<void*>(src)), ctx); });
}

}  // namespace engine
