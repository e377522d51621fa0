/*
 * Turns JSON values into typed fields and back, and copies struct fields. Each value type has one
 * shared ops object that works on a field through an untyped pointer; the Ops() functions and the
 * explicit instantiations hand those objects to the header's templates. ReadStructFields goes
 * through ReadFieldsStrictly to each field, and StructOps and ListOps lead nested values back into
 * the same path. Failures travel as FieldError, and each level puts its key or index in front on
 * the way out, giving texts like "points: [2]: x: expected a number, got a string". A failed read
 * does not undo the fields read before it.
 */
#include "engine/core/FieldCodecs.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

// The wording is made to follow "got" in ThrowWrongType. Signed and unsigned integers get the same
// words, and the default covers the library's remaining kinds, such as binary.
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

// The header declares this as not returning, so callers use it as a guard and go on to read the
// value without a return after it.
void ThrowWrongType(const char* expected, const Json& j) {
    throw FieldError(fmt::format("expected {}, got {}", expected, JsonTypeName(j)));
}

float ReadFloat(const Json& j) {
    if (!j.is_number()) ThrowWrongType("a number", j);
    double d = j.get<double>();
    // Tested on the double, because narrowing a value beyond float's range is undefined. 1e39 is
    // refused, while 0.1 passes and is merely rounded.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw FieldError(fmt::format("{} is beyond the range of a 32-bit float", j.dump()));
    return static_cast<float>(d);
}

// A bad element throws after the earlier ones are already in out. ReadFloats keeps its target
// whole by passing a local array and copying it over only on success.
void ReadFloatArray(const Json& j, float* out, int n) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n))
        ThrowWrongType(n == 2   ? "an array of 2 numbers"
                       : n == 3 ? "an array of 3 numbers"
                                : "an array of 4 numbers",
                       j);
    for (int i = 0; i < n; ++i) {
        out[i] = ReadFloat(j[i]);
    }
}

Color ReadColor(const Json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Seven characters are the # and three pairs, nine add an alpha pair; any other string
        // falls to the throw below.
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            // Reads the two hex digits at i and i + 1, so "80" gives 8 * 16 + 0 = 128. The size
            // test above keeps both inside the string.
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
            // "#ff8000" gives 1, 128 / 255 (about 0.502), 0 and, with no fourth pair, alpha 1.
            Color c(hex(1) / 255.0f, hex(3) / 255.0f, hex(5) / 255.0f,
                    s.size() == 9 ? hex(7) / 255.0f : 1.0f);
            return c;
        }
        throw FieldError("bad colour \"" + s + "\"");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        ThrowWrongType("a colour [r, g, b(, a)] or \"#rrggbb\"", j);
    // Starting from ones leaves alpha at 1 when the array has three elements. Array components are
    // not clamped to 0..1.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        v[i] = ReadFloat(j[i]);
    }
    return Color(v[0], v[1], v[2], v[3]);
}

// Only keys present in j are touched, so a field the JSON leaves out keeps the value the instance
// already has.
void ReadFieldsStrictly(const TypeInfo& t, void* instance, const Json& j, ReadContext& ctx,
                        FieldReadReport& report) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        report.OnField(it.key());
        const FieldInfo* f = t.FindField(it.key());
        // Fail does not return, so f is not null below.
        if (!f) report.Fail(it.key(), t, nullptr);
        try {
            f->ReadInto(instance, it.value(), ctx);
        } catch (const FieldError& e) {
            // Fail throws again with the key added, so reading stops at the first bad field.
            // Exceptions of other types pass through without a key.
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
    // The destructor undoes the count on every exit, exceptions included, so the depth is right
    // again for the next sibling struct. A copy would lower it twice for one increase, hence the
    // deleted copies.
    explicit NestingLevel(ReadContext& ctx) : m_ctx(ctx) { ++m_ctx.depth; }
    ~NestingLevel() { --m_ctx.depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    ReadContext& m_ctx;
};

// Bounds the recursion, since every nested struct adds stack frames. A depth of 64 still reads and
// 65 throws; lists do not count by themselves.
constexpr int kMaxStructNesting = 64;

}  // namespace

void ReadStructFields(const TypeInfo& t, void* instance, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) ThrowWrongType("an object", j);
    // Made before the check so that the level being entered is counted; its destructor also runs
    // when the check throws.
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

// The context goes down to every field, so that references inside nested structs and lists are
// remapped too.
void CopyStructFields(const TypeInfo& t, void* dst, const void* src, const CopyContext& ctx) {
    t.ForEachFieldBaseFirst(
        [&](const FieldInfo& f) { f.ops->Copy(f.In(dst), f.In(const_cast<void*>(src)), ctx); });
}

// ---- the value types' ops ----

namespace {

// Integers are accepted as well: 0 is false and any other value is true. 1.0 is a JSON float and
// is refused.
struct BoolOps final : SimpleOps<bool, FieldKind::Bool> {
    void Read(void* f, const Json& j, ReadContext&) const override {
        if (j.is_boolean())
            *static_cast<bool*>(f) = j.get<bool>();
        else if (j.is_number_integer())
            *static_cast<bool*>(f) = j.get<long long>() != 0;
        else
            ThrowWrongType("a boolean", j);
    }
    Json Write(const void* f, const WriteContext&) const override { return *static_cast<const bool*>(f); }
};

template <class V>
struct IntOps final : SimpleOps<V, FieldKind::Int> {
    void Read(void* f, const Json& j, ReadContext&) const override {
        if (!j.is_number_integer()) {
            // 3.0 is accepted as 3; anything with a fraction is not an integer.
            double d = j.is_number_float() ? j.get<double>() : 0.5;
            if (!j.is_number_float() || std::trunc(d) != d) ThrowWrongType("an integer", j);
        }
        // Widened to long double so that one range test serves each integer type V.
        long double v = j.is_number_float() ? static_cast<long double>(j.get<double>())
                                            : static_cast<long double>(j.get<long long>());
        // The read above would turn 18446744073709551615 into -1, so unsigned numbers are read
        // again as unsigned.
        if (j.is_number_unsigned()) v = static_cast<long double>(j.get<unsigned long long>());
        // Tested before the cast, because converting a floating value that V cannot hold is
        // undefined. For an unsigned char, 300 is above 255 and throws, and so does -1.
        if (v < static_cast<long double>(std::numeric_limits<V>::min()) ||
            v > static_cast<long double>(std::numeric_limits<V>::max()))
            throw FieldError(fmt::format("integer {} is out of range", j.dump()));
        *static_cast<V*>(f) = static_cast<V>(v);
    }
    Json Write(const void* f, const WriteContext&) const override { return *static_cast<const V*>(f); }
};

template <class V>
struct FloatOps final : SimpleOps<V, FieldKind::Float> {
    void Read(void* f, const Json& j, ReadContext&) const override {
        // Only float needs the range check in ReadFloat; the wider types take the number as the
        // JSON library gives it.
        if constexpr (std::is_same_v<V, float>) {
            *static_cast<V*>(f) = ReadFloat(j);
        } else {
            if (!j.is_number()) ThrowWrongType("a number", j);
            *static_cast<V*>(f) = j.get<V>();
        }
    }
    Json Write(const void* f, const WriteContext&) const override { return *static_cast<const V*>(f); }
};

// The field holds an enum whose underlying type is U: its bytes are moved as a U.
template <class U>
struct EnumValueOps final : FieldOps {
    FieldKind kind() const override { return FieldKind::Enum; }
    void Read(void* f, const Json& j, ReadContext&) const override {
        // Unlike in IntOps, 3.0 is not accepted here.
        if (!j.is_number_integer()) ThrowWrongType("an integer (enum value)", j);
        U v = static_cast<U>(j.get<long long>());
        // The object behind f has the enum's type, so writing it through a U pointer would break
        // the aliasing rules.
        std::memcpy(f, &v, sizeof v);
    }
    Json Write(const void* f, const WriteContext&) const override {
        U v;
        std::memcpy(&v, f, sizeof v);
        // An unsigned value above the long long range is written as a negative number, and the
        // cast to U in Read brings the same value back.
        return static_cast<long long>(v);
    }
    void Copy(void* dst, const void* src, const CopyContext&) const override {
        std::memcpy(dst, src, sizeof(U));
    }
};

struct StringOps final : SimpleOps<std::string, FieldKind::String> {
    void Read(void* f, const Json& j, ReadContext&) const override {
        if (!j.is_string()) ThrowWrongType("a string", j);
        *static_cast<std::string*>(f) = j.get<std::string>();
    }
    Json Write(const void* f, const WriteContext&) const override {
        return *static_cast<const std::string*>(f);
    }
};

template <int N>
struct VectorOps final : SimpleOps<glm::vec<N, float, glm::defaultp>, FieldKind::Vector> {
    using V = glm::vec<N, float, glm::defaultp>;
    void Read(void* f, const Json& j, ReadContext&) const override { ReadFloats<N>(*static_cast<V*>(f), j); }
    Json Write(const void* f, const WriteContext&) const override {
        const V& v = *static_cast<const V*>(f);
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

struct QuatOps final : SimpleOps<Quat, FieldKind::Quat> {
    void Read(void* f, const Json& j, ReadContext&) const override {
        Vec3 e;
        ReadFloats<3>(e, j);
        *static_cast<Quat*>(f) = QuatFromEulerDegrees(e);
    }
    Json Write(const void* f, const WriteContext&) const override {
        // Many angle triples describe one rotation, so the angles written may differ from those
        // that were read.
        Vec3 e = EulerDegreesFromQuat(*static_cast<const Quat*>(f));
        return Json::array({e.x, e.y, e.z});
    }
};

struct ColorOps final : SimpleOps<Color, FieldKind::Color> {
    void Read(void* f, const Json& j, ReadContext&) const override { *static_cast<Color*>(f) = ReadColor(j); }
    Json Write(const void* f, const WriteContext&) const override {
        const Color& c = *static_cast<const Color*>(f);
        // Four components are written whatever form was read, so "#ff0000" comes back as [1, 0, 0,
        // 1].
        return Json::array({c.r, c.g, c.b, c.a});
    }
};

}  // namespace

// A function-local static is built on the first call, so code that runs during static
// initialisation gets a finished object.
const FieldOps& FieldCodec<bool>::Ops() {
    static const BoolOps o;
    return o;
}
const FieldOps& FieldCodec<std::string>::Ops() {
    static const StringOps o;
    return o;
}
const FieldOps& FieldCodec<Quat>::Ops() {
    static const QuatOps o;
    return o;
}
const FieldOps& FieldCodec<Color>::Ops() {
    static const ColorOps o;
    return o;
}

template <class V>
const FieldOps& IntegerOps() {
    static const IntOps<V> o;
    return o;
}
template <class V>
const FieldOps& FloatingOps() {
    static const FloatOps<V> o;
    return o;
}
template <class U>
const FieldOps& EnumOps() {
    static const EnumValueOps<U> o;
    return o;
}
template <int N>
const FieldOps& FloatVectorOps() {
    static const VectorOps<N> o;
    return o;
}

// Every integer type a field or an enum may have.
#define DEEPLINE_INTEGER_OPS(V)               \
    template const FieldOps& IntegerOps<V>(); \
    template const FieldOps& EnumOps<V>();
// char, signed char and unsigned char are three distinct types, so each needs its line. A type
// left out still compiles where it is used, since the header declares the templates, but fails to
// link.
DEEPLINE_INTEGER_OPS(char)
DEEPLINE_INTEGER_OPS(signed char)
DEEPLINE_INTEGER_OPS(unsigned char)
DEEPLINE_INTEGER_OPS(short)
DEEPLINE_INTEGER_OPS(unsigned short)
DEEPLINE_INTEGER_OPS(int)
DEEPLINE_INTEGER_OPS(unsigned)
DEEPLINE_INTEGER_OPS(long)
DEEPLINE_INTEGER_OPS(unsigned long)
DEEPLINE_INTEGER_OPS(long long)
DEEPLINE_INTEGER_OPS(unsigned long long)
#undef DEEPLINE_INTEGER_OPS
template const FieldOps& FloatingOps<float>();
template const FieldOps& FloatingOps<double>();
template const FieldOps& FloatingOps<long double>();
// The error text in ReadFloatArray knows these same three sizes.
template const FieldOps& FloatVectorOps<2>();
template const FieldOps& FloatVectorOps<3>();
template const FieldOps& FloatVectorOps<4>();

void RefOps::Read(void* f, const Json& j, ReadContext& ctx) const {
    if (j.is_null()) {
        Set(f, nullptr);
        return;
    }
    // The callback may run after Read has returned and holds the raw address f, so the field must
    // not move until then. Capturing this is fine because the ops object is a static.
    ctx.RequestRef(j, &Target(), [this, f](Object* o) { Set(f, o); });
}

Json RefOps::Write(const void* f, const WriteContext& ctx) const {
    return ctx.WriteRef(Get(f));
}

void AssetOps::Read(void* f, const Json& j, ReadContext& ctx) const {
    if (j.is_null()) {
        Set(f, nullptr);
        return;
    }
    // Unlike a reference, the asset is there when the call returns, so the field is set at once.
    Set(f, ctx.LoadAsset(j, &Target()));
}

Json AssetOps::Write(const void* f, const WriteContext& ctx) const {
    return ctx.WriteAsset(Get(f));
}

void ListOps::Read(void* f, const Json& j, ReadContext& ctx) const {
    if (!j.is_array()) ThrowWrongType("an array", j);
    // Sized once up front, so that element addresses stay put for the callbacks RefOps::Read
    // leaves behind. The old content is gone even if an element then fails.
    Reset(f, j.size());
    const FieldOps& e = Element();
    for (size_t i = 0; i < j.size(); ++i) {
        try {
            e.Read(At(f, i), j[i], ctx);
        } catch (const FieldError& err) {
            // The index goes in front of what the element reported, so a list of lists gives "[2]:
            // [0]: expected ...".
            throw FieldError(fmt::format("[{}]: {}", i, err.what()));
        }
    }
}

Json ListOps::Write(const void* f, const WriteContext& ctx) const {
    Json a = Json::array();
    const FieldOps& e = Element();
    const size_t n = Size(f);
    for (size_t i = 0; i < n; ++i) a.push_back(e.Write(At(f, i), ctx));
    return a;
}

// Each nested struct passes through ReadStructFields again and so is counted against the nesting
// limit.
void StructOps::Read(void* f, const Json& j, ReadContext& ctx) const {
    ReadStructFields(Type(), f, j, ctx);
}

Json StructOps::Write(const void* f, const WriteContext& ctx) const {
    return WriteStructFields(Type(), f, ctx);
}

void StructOps::Copy(void* dst, const void* src, const CopyContext& ctx) const {
    CopyStructFields(Type(), dst, src, ctx);
}

// ---- the contexts' defaults ----

Json WriteContext::WriteRef(const Object* target) const {
    // A context that does not override this writes references as null, which RefOps::Read takes
    // back as no target.
    return nullptr;
}
Json WriteContext::WriteAsset(const Object* asset) const {
    return nullptr;
}

}  // namespace engine
