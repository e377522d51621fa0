#include "engine/core/FieldCodecs.h"

namespace engine {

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

void ReadFieldsStrictly(const TypeInfo& t, void* instance, const Json& j, ReadContext& ctx,
                        FieldReadReport& report) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        report.OnField(it.key());
        const FieldInfo* f = t.FindField(it.key());
        if (!f) report.Fail(it.key(), t, nullptr);
        try {
            f->ReadInto(instance, it.value(), ctx);
        } catch (const FieldError& e) {
            report.Fail(it.key(), t, &e);
        }
    }
}

namespace {

// A struct's errors name the key path inside the field that holds it: "inner: expected ...".
class StructReport final : public FieldReadReport {
public:
    [[noreturn]] void Fail(const std::string& key, const TypeInfo& t, const FieldError* error) override {
        if (!error) throw FieldError(fmt::format("unknown field '{}' of {}", key, t.name));
        throw FieldError(fmt::format("{}: {}", key, error->what()));
    }
};

// Counts one level of struct nesting on the context for as long as it lives.
class NestingLevel {
public:
    explicit NestingLevel(ReadContext& ctx) : m_ctx(ctx) { ++m_ctx.depth; }
    ~NestingLevel() { --m_ctx.depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    ReadContext& m_ctx;
};

constexpr int kMaxStructNesting = 64;

}  // namespace

void ReadStructFields(const TypeInfo& t, void* instance, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) ThrowWrongType("an object", j);
    NestingLevel level(ctx);
    if (ctx.depth > kMaxStructNesting) throw FieldError("nested too deeply");
    StructReport report;
    ReadFieldsStrictly(t, instance, j, ctx, report);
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
