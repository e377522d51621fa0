#pragma once
// How each kind of field value is read from asset JSON, written and copied.
// Other layers add their own value types by specialising engine::FieldCodec.
//
// Every body that looks inside a JSON value lives in FieldCodecs.cpp: the templates here only
// choose an ops object (numbers, enums and vectors by their C++ type, references, assets, lists
// and structs through a base class that asks the template for the typed parts). So a Describe
// needs no JSON header, and neither does any file that includes the registry.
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
// A JSON array of exactly `n` numbers into out[0..n-1], each read as by ReadFloat.
void ReadFloatArray(const Json& j, float* out, int n);
// Fixed-size float vectors as JSON arrays: [x, y], [x, y, z], [x, y, z, w].
template <int N, class V>
void ReadFloats(V& out, const Json& j) {
    float v[N];
    ReadFloatArray(j, v, N);
    for (int i = 0; i < N; ++i) out[i] = v[i];
}

template <class V, FieldKind K>
class SimpleOps : public FieldOps {
public:
    FieldKind kind() const override { return K; }
    void Copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<V*>(dst) = *static_cast<const V*>(src);
    }
};

// The ops of the value types below, one object each, defined in FieldCodecs.cpp for every
// integer and floating-point type, and for vectors of 2, 3 and 4 floats.
template <class V>
const FieldOps& IntegerOps();
template <class V>
const FieldOps& FloatingOps();
// An enum is read and written as its underlying integer (`U`), copied by value.
template <class U>
const FieldOps& EnumOps();
template <int N>
const FieldOps& FloatVectorOps();

template <>
struct FieldCodec<bool> {
    static const FieldOps& Ops();
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static const FieldOps& Ops() { return IntegerOps<V>(); }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static const FieldOps& Ops() { return FloatingOps<V>(); }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
    static const FieldOps& Ops() { return EnumOps<std::underlying_type_t<V>>(); }
};

template <>
struct FieldCodec<std::string> {
    static const FieldOps& Ops();
};

// Fixed-size float vectors as JSON arrays: [x, y], [x, y, z], [x, y, z, w].
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static const FieldOps& Ops() { return FloatVectorOps<N>(); }
};

// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldCodec<Quat> {
    static const FieldOps& Ops();
};

// Colours as [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
Color ReadColor(const Json& j);
template <>
struct FieldCodec<Color> {
    static const FieldOps& Ops();
};

// References to scene objects and components: {"ref": "id"} or {"ref": "id", "component": "Type"}.
// Null reads as no target.
class RefOps : public FieldOps {
public:
    FieldKind kind() const override { return FieldKind::Ref; }
    void Read(void* f, const Json& j, ReadContext& ctx) const override;
    Json Write(const void* f, const WriteContext& ctx) const override;

protected:
    virtual const TypeInfo& Target() const = 0;  // the registered type the field refers to
    virtual Object* Get(const void* f) const = 0;
    virtual void Set(void* f, Object* target) const = 0;  // null clears the field
};

template <class T>
struct FieldCodec<Ref<T>> {
    struct O : RefOps {
        void Copy(void* dst, const void* src, const CopyContext& ctx) const override {
            T* s = static_cast<const Ref<T>*>(src)->get();
            *static_cast<Ref<T>*>(dst) = Ref<T>(s ? static_cast<T*>(ctx.Remap(s)) : nullptr);
        }

    protected:
        const TypeInfo& Target() const override { return TypeRegistry::Instance().template Require<T>(); }
        Object* Get(const void* f) const override { return static_cast<const Ref<T>*>(f)->get(); }
        void Set(void* f, Object* target) const override {
            auto* field = static_cast<Ref<T>*>(f);
            if (target)
                *field = Ref<T>(static_cast<T*>(target));
            else
                *field = nullptr;
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// Shared assets (materials, meshes, settings assets): {"asset": "Materials/Ground"}. Null reads
// as no asset.
class AssetOps : public FieldOps {
public:
    FieldKind kind() const override { return FieldKind::Asset; }
    void Read(void* f, const Json& j, ReadContext& ctx) const override;
    Json Write(const void* f, const WriteContext& ctx) const override;

protected:
    virtual const TypeInfo& Target() const = 0;  // the registered asset type the field holds
    virtual const Object* Get(const void* f) const = 0;
    virtual void Set(void* f, std::shared_ptr<Object> asset) const = 0;  // null clears the field
};

template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    struct O : AssetOps {
        void Copy(void* dst, const void* src, const CopyContext&) const override {
            *static_cast<std::shared_ptr<T>*>(dst) = *static_cast<const std::shared_ptr<T>*>(src);
        }

    protected:
        const TypeInfo& Target() const override { return TypeRegistry::Instance().template Require<T>(); }
        const Object* Get(const void* f) const override {
            return static_cast<const std::shared_ptr<T>*>(f)->get();
        }
        void Set(void* f, std::shared_ptr<Object> asset) const override {
            auto* field = static_cast<std::shared_ptr<T>*>(f);
            if (asset)
                *field = std::static_pointer_cast<T>(std::move(asset));
            else
                field->reset();
        }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

// Lists as JSON arrays, each element read and written by its own codec; a read replaces the
// whole list, and an element's error names its index ("[2]: ...").
class ListOps : public FieldOps {
public:
    FieldKind kind() const override { return FieldKind::List; }
    void Read(void* f, const Json& j, ReadContext& ctx) const override;
    Json Write(const void* f, const WriteContext& ctx) const override;

protected:
    virtual const FieldOps& Element() const = 0;
    virtual size_t Size(const void* f) const = 0;
    virtual void Reset(void* f, size_t n) const = 0;  // n default elements, nothing kept
    virtual void* At(void* f, size_t i) const = 0;
    virtual const void* At(const void* f, size_t i) const = 0;
};

template <class E>
struct FieldCodec<std::vector<E>> {
    struct O : ListOps {
        void Copy(void* dst, const void* src, const CopyContext& ctx) const override {
            const auto& s = *static_cast<const std::vector<E>*>(src);
            auto& d = *static_cast<std::vector<E>*>(dst);
            d.resize(s.size());
            const FieldOps& e = FieldCodec<E>::Ops();
            for (size_t i = 0; i < s.size(); ++i) e.Copy(&d[i], &s[i], ctx);
        }

    protected:
        const FieldOps& Element() const override { return FieldCodec<E>::Ops(); }
        size_t Size(const void* f) const override { return static_cast<const std::vector<E>*>(f)->size(); }
        void Reset(void* f, size_t n) const override {
            auto& v = *static_cast<std::vector<E>*>(f);
            v.clear();
            v.resize(n);
        }
        void* At(void* f, size_t i) const override { return &(*static_cast<std::vector<E>*>(f))[i]; }
        const void* At(const void* f, size_t i) const override {
            return &(*static_cast<const std::vector<E>*>(f))[i];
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

// Plain registered structs, as JSON objects of their fields.
class StructOps : public FieldOps {
public:
    FieldKind kind() const override { return FieldKind::Struct; }
    void Read(void* f, const Json& j, ReadContext& ctx) const override;
    Json Write(const void* f, const WriteContext& ctx) const override;
    void Copy(void* dst, const void* src, const CopyContext& ctx) const override;

protected:
    virtual const TypeInfo& Type() const = 0;
};

template <DescribedStruct T>
struct FieldCodec<T> {
    struct O : StructOps {
    protected:
        const TypeInfo& Type() const override { return TypeRegistry::Instance().Require<T>(); }
    };
    static const FieldOps& Ops() {
        static O o;
        return o;
    }
};

}  // namespace engine
