#pragma once
// How each kind of field value is read from asset JSON, written and copied.
// Other layers add their own value types by specialising engine::FieldCodec.
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

const char* JsonTypeName(const Json& j);
[[noreturn]] void ThrowWrongType(const char* expected, const Json& j);
// A JSON number as a finite 32-bit float; anything else (or a number beyond a float's range) is an error.
float ReadFloat(const Json& j);

template <class V, FieldKind K>
class SimpleOps : public FieldOps {
public:
    FieldKind kind() const override { return K; }
    void Copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<V*>(dst) = *static_cast<const V*>(src);
    }
};

template <>
struct FieldCodec<bool> {
    struct O : SimpleOps<bool, FieldKind::Bool> {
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
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    struct O : SimpleOps<V, FieldKind::Int> {
        void Read(void* f, const Json& j, ReadContext&) const override {
            if (!j.is_number_integer()) {
                // 3.0 is accepted as 3; anything with a fraction is not an integer.
                double d = j.is_number_float() ? j.get<double>() : 0.5;
                if (!j.is_number_float() || std::trunc(d) != d) ThrowWrongType("an integer", j);
            }
            long double v = j.is_number_float() ? static_cast<long double>(j.get<double>())
                                                : static_cast<long double>(j.get<long long>());
            if (j.is_number_unsigned()) v = static_cast<long double>(j.get<unsigned long long>());
            if (v < static_cast<long double>(std::numeric_limits<V>::min()) ||
                v > static_cast<long double>(std::numeric_limits<V>::max()))
                throw FieldError(fmt::format("integer {} is out of range", j.dump()));
            *static_cast<V*>(f) = static_cast<V>(v);
        }
        Json Write(const void* f, const WriteContext&) const override { return *static_cast<const V*>(f); }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    struct O : SimpleOps<V, FieldKind::Float> {
        void Read(void* f, const Json& j, ReadContext&) const override {
            if constexpr (std::is_same_v<V, float>) {
                *static_cast<V*>(f) = ReadFloat(j);
            } else {
                if (!j.is_number()) ThrowWrongType("a number", j);
                *static_cast<V*>(f) = j.get<V>();
            }
        }
        Json Write(const void* f, const WriteContext&) const override { return *static_cast<const V*>(f); }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
    struct O : SimpleOps<V, FieldKind::Enum> {
        void Read(void* f, const Json& j, ReadContext&) const override {
            if (!j.is_number_integer()) ThrowWrongType("an integer (enum value)", j);
            *static_cast<V*>(f) = static_cast<V>(j.get<long long>());
        }
        Json Write(const void* f, const WriteContext&) const override {
            return static_cast<long long>(*static_cast<const V*>(f));
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

template <>
struct FieldCodec<std::string> {
    struct O : SimpleOps<std::string, FieldKind::String> {
        void Read(void* f, const Json& j, ReadContext&) const override {
            if (!j.is_string()) ThrowWrongType("a string", j);
            *static_cast<std::string*>(f) = j.get<std::string>();
        }
        Json Write(const void* f, const WriteContext&) const override {
            return *static_cast<const std::string*>(f);
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// Fixed-size float vectors as JSON arrays: [x, y], [x, y, z], [x, y, z, w].
template <int N, class V>
void ReadFloats(V& out, const Json& j) {
    if (!j.is_array() || j.size() != N)
        ThrowWrongType(N == 2   ? "an array of 2 numbers"
                       : N == 3 ? "an array of 3 numbers"
                                : "an array of 4 numbers",
                       j);
    for (int i = 0; i < N; ++i) {
        out[i] = ReadFloat(j[i]);
    }
}

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    struct O : SimpleOps<V, FieldKind::Vector> {
        void Read(void* f, const Json& j, ReadContext&) const override {
            ReadFloats<N>(*static_cast<V*>(f), j);
        }
        Json Write(const void* f, const WriteContext&) const override {
            const V& v = *static_cast<const V*>(f);
            Json a = Json::array();
            for (int i = 0; i < N; ++i) a.push_back(v[i]);
            return a;
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldCodec<Quat> {
    struct O : SimpleOps<Quat, FieldKind::Quat> {
        void Read(void* f, const Json& j, ReadContext&) const override {
            Vec3 e;
            ReadFloats<3>(e, j);
            *static_cast<Quat*>(f) = QuatFromEulerDegrees(e);
        }
        Json Write(const void* f, const WriteContext&) const override {
            Vec3 e = EulerDegreesFromQuat(*static_cast<const Quat*>(f));
            return Json::array({e.x, e.y, e.z});
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// Colours as [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
Color ReadColor(const Json& j);
template <>
struct FieldCodec<Color> {
    struct O : SimpleOps<Color, FieldKind::Color> {
        void Read(void* f, const Json& j, ReadContext&) const override {
            *static_cast<Color*>(f) = ReadColor(j);
        }
        Json Write(const void* f, const WriteContext&) const override {
            const Color& c = *static_cast<const Color*>(f);
            return Json::array({c.r, c.g, c.b, c.a});
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// References to scene objects and components: {"ref": "id"} or {"ref": "id", "component": "Type"}.
template <class T>
struct FieldCodec<Ref<T>> {
    struct O : FieldOps {
        FieldKind kind() const override { return FieldKind::Ref; }
        void Read(void* f, const Json& j, ReadContext& ctx) const override {
            auto* field = static_cast<Ref<T>*>(f);
            if (j.is_null()) {
                *field = nullptr;
                return;
            }
            ctx.RequestRef(j, &TypeRegistry::Instance().template Require<T>(),
                           [field](Object* o) { *field = Ref<T>(static_cast<T*>(o)); });
        }
        Json Write(const void* f, const WriteContext& ctx) const override {
            return ctx.WriteRef(static_cast<const Ref<T>*>(f)->get());
        }
        void Copy(void* dst, const void* src, const CopyContext& ctx) const override {
            T* s = static_cast<const Ref<T>*>(src)->get();
            *static_cast<Ref<T>*>(dst) = Ref<T>(s ? static_cast<T*>(ctx.Remap(s)) : nullptr);
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// Shared assets (materials, meshes, settings assets): {"asset": "Materials/Ground"}.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    struct O : FieldOps {
        FieldKind kind() const override { return FieldKind::Asset; }
        void Read(void* f, const Json& j, ReadContext& ctx) const override {
            auto* field = static_cast<std::shared_ptr<T>*>(f);
            if (j.is_null()) {
                field->reset();
                return;
            }
            *field = std::static_pointer_cast<T>(
                ctx.LoadAsset(j, &TypeRegistry::Instance().template Require<T>()));
        }
        Json Write(const void* f, const WriteContext& ctx) const override {
            return ctx.WriteAsset(static_cast<const std::shared_ptr<T>*>(f)->get());
        }
        void Copy(void* dst, const void* src, const CopyContext&) const override {
            *static_cast<std::shared_ptr<T>*>(dst) = *static_cast<const std::shared_ptr<T>*>(src);
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    struct O : FieldOps {
        FieldKind kind() const override { return FieldKind::List; }
        void Read(void* f, const Json& j, ReadContext& ctx) const override {
            if (!j.is_array()) ThrowWrongType("an array", j);
            auto& v = *static_cast<std::vector<E>*>(f);
            v.clear();
            v.resize(j.size());
            const FieldOps& e = FieldCodec<E>::Ops();
            for (size_t i = 0; i < j.size(); ++i) {
                try {
                    e.Read(&v[i], j[i], ctx);
                } catch (const FieldError& err) {
                    throw FieldError(fmt::format("[{}]: {}", i, err.what()));
                }
            }
        }
        Json Write(const void* f, const WriteContext& ctx) const override {
            const auto& v = *static_cast<const std::vector<E>*>(f);
            Json a = Json::array();
            const FieldOps& e = FieldCodec<E>::Ops();
            for (const E& x : v) a.push_back(e.Write(&x, ctx));
            return a;
        }
        void Copy(void* dst, const void* src, const CopyContext& ctx) const override {
            const auto& s = *static_cast<const std::vector<E>*>(src);
            auto& d = *static_cast<std::vector<E>*>(dst);
            d.resize(s.size());
            const FieldOps& e = FieldCodec<E>::Ops();
            for (size_t i = 0; i < s.size(); ++i) e.Copy(&d[i], &s[i], ctx);
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// How a strict read of fields names what went wrong, and where.
class FieldReadReport {
public:
    virtual ~FieldReadReport() = default;
    // Called before the value of `key` is read, so that what the value leaves for later (a
    // reference resolved at the end of the file) can still name its field.
    virtual void OnField(const std::string& key) {}
    // `key` names no field of `t` (`error` null), or its value did not read. Throws.
    [[noreturn]] virtual void Fail(const std::string& key, const TypeInfo& t, const FieldError* error) = 0;
};

// Reads the JSON object `j` key by key into `instance` (of type `t`): every key must name a field of
// `t` (own or inherited) and every value must read. Structs, components and shared assets all read
// their fields through this; each caller checks that `j` is an object in its own words first.
void ReadFieldsStrictly(const TypeInfo& t, void* instance, const Json& j, ReadContext& ctx,
                        FieldReadReport& report);

// Plain registered structs (types with a Describe that are not Objects), as JSON objects.
void ReadStructFields(const TypeInfo& t, void* instance, const Json& j, ReadContext& ctx);
Json WriteStructFields(const TypeInfo& t, const void* instance, const WriteContext& ctx);
void CopyStructFields(const TypeInfo& t, void* dst, const void* src, const CopyContext& ctx);

template <class T>
concept DescribedStruct = !std::is_base_of_v<Object, T> && requires(TypeBuilder<T> & b) {
    T::Describe(b);
};

template <DescribedStruct T>
struct FieldCodec<T> {
    struct O : FieldOps {
        FieldKind kind() const override { return FieldKind::Struct; }
        void Read(void* f, const Json& j, ReadContext& ctx) const override {
            ReadStructFields(TypeRegistry::Instance().Require<T>(), f, j, ctx);
        }
        Json Write(const void* f, const WriteContext& ctx) const override {
            return WriteStructFields(TypeRegistry::Instance().Require<T>(), f, ctx);
        }
        void Copy(void* dst, const void* src, const CopyContext& ctx) const override {
            CopyStructFields(TypeRegistry::Instance().Require<T>(), dst, src, ctx);
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

}  // namespace engine
