#pragma once
// The type registry: every component, settings asset and serialised plain type
// describes itself once, in a static `Describe(TypeBuilder<T>&)`, listing its
// serialised fields (with optional markers) and its invokable operations.
//
// The registry serves loading from asset files, copying on instantiation, field
// injection, remote-config listings and the JSON type names. Types are registered
// by explicit calls (RegisterEngineTypes, RegisterGameTypes, ...); registering a
// type twice returns the first registration.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// Asset data as JSON. Only its declaration is seen here: a file that reads or builds JSON values
// includes <nlohmann/json.hpp> itself.
using Json = nlohmann::json;

class Component;
class SceneObject;
struct TypeInfo;

// Raised while reading asset data; the loader prefixes file and object.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reader needs from whoever drives it (the asset loader, the typed JSON reader).
class ReadContext {
public:
    virtual ~ReadContext() = default;
    // A reference `{"ref": "id"}` or `{"ref": "id", "component": "Type"}` to be resolved once the
    // whole file is built. `expected` is the registered type the field holds (SceneObject or a
    // component type); `assign` receives the target.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the readers that resolve references keep it
    virtual void RequestRef(const Json& j, const TypeInfo* expected, std::function<void(Object*)> assign) {
        throw FieldError("references are not allowed here");
    }
    // A shared asset (material, mesh, settings asset) named by its path.
    virtual std::shared_ptr<Object> LoadAsset(const Json& j, const TypeInfo* expected) {
        throw FieldError("assets are not allowed here");
    }
    int depth = 0;
};

class WriteContext {
public:
    virtual ~WriteContext() = default;
    // Both write null unless a writer says otherwise.
    virtual Json WriteRef(const Object* target) const;
    virtual Json WriteAsset(const Object* asset) const;
};

// Maps originals to their copies while a tree is instantiated.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    virtual Object* Remap(Object* original) const { return original; }
};

enum class FieldKind { Bool, Int, Float, String, Vector, Color, Quat, Enum, Ref, Asset, List, Struct, Other };

class FieldOps {
public:
    virtual ~FieldOps() = default;
    virtual FieldKind kind() const = 0;
    virtual void Read(void* field, const Json& j, ReadContext& ctx) const = 0;
    virtual Json Write(const void* field, const WriteContext& ctx) const = 0;
    virtual void Copy(void* dst, const void* src, const CopyContext& ctx) const = 0;
};

template <class T, class Enable = void>
struct FieldCodec;  // specialised in FieldCodecs.h (and by other layers for their own value types)

struct FieldInfo {
    std::string name;
    std::function<void*(void*)> address;  // instance -> field
    const FieldOps* ops = nullptr;
    std::type_index valueType = typeid(void);
    std::map<std::string, std::string, std::less<>> markers;
    const TypeInfo* owner = nullptr;
    // The accepted range of a number field: data outside it is an error when read.
    double minValue = -std::numeric_limits<double>::infinity();
    double maxValue = std::numeric_limits<double>::infinity();

    FieldInfo& Range(double lo, double hi) {
        minValue = lo;
        maxValue = hi;
        return *this;
    }
    // Reads this field of `instance` from `j`: the value's codec, then the range.
    void ReadInto(void* instance, const Json& j, ReadContext& ctx) const;
    FieldInfo& Mark(std::string key, std::string value = "") {
        markers[std::move(key)] = std::move(value);
        return *this;
    }
    bool Has(std::string_view key) const { return markers.find(key) != markers.end(); }
    const std::string* Marker(std::string_view key) const {
        auto it = markers.find(key);
        return it == markers.end() ? nullptr : &it->second;
    }
    void* In(void* instance) const { return address(instance); }
};

struct OperationInfo {
    std::string name;
    std::function<void(void* instance)> invoke;
};

// Which per-frame and contact callbacks a component type overrides (so the frame loop and
// the contact reports skip the rest).
enum CallbackMask : unsigned {
    kUpdate = 1u << 0,
    kLateUpdate = 1u << 1,
    kPhysicsStep = 1u << 2,
    kDrawGui = 1u << 3,
    kContactBegin = 1u << 4,
    kContactStay = 1u << 5,
    kContactEnd = 1u << 6,
    kContactCallbacks = kContactBegin | kContactStay | kContactEnd,
};

struct TypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    std::vector<const TypeInfo*> bases;  // the first is the class base, the rest interfaces
    // For each base, the pointer conversion from this type to it (interfaces need not sit at
    // the start of the object).
    std::vector<void* (*)(void*)> baseCasts;
    std::vector<FieldInfo> fields;  // own fields in declaration order
    std::vector<OperationInfo> operations;
    std::map<std::string, std::string, std::less<>> markers;
    bool isObject = false;
    bool isComponent = false;
    bool isAbstract = false;
    unsigned callbacks = 0;

    // Instance construction: a plain new T (null when abstract or not default-constructible).
    void* (*create)() = nullptr;
    void (*destroy)(void*) = nullptr;
    std::shared_ptr<void> (*createShared)() = nullptr;
    // Object <-> instance pointer of this type (identity for single inheritance, but kept explicit).
    void* (*fromObject)(Object*) = nullptr;
    Object* (*toObject)(void*) = nullptr;
    // Runtime type of an instance (the registered most-derived type, or this).
    std::type_index (*dynamicType)(const void*) = nullptr;

    const TypeInfo* base() const { return bases.empty() ? nullptr : bases.front(); }
    bool IsA(const TypeInfo* other) const;
    // `instance` (of this type) as a pointer to `target`, converted along the registered bases;
    // null when `target` is not this type or one of its bases.
    void* UpCast(void* instance, const TypeInfo* target) const;
    const FieldInfo* FindField(std::string_view n) const;  // own and inherited
    const OperationInfo* FindOperation(std::string_view n) const;
    // Own fields first, then those of the class base, and so on.
    template <class F>
    void ForEachFieldOwnFirst(F&& f) const {
        for (const TypeInfo* t = this; t; t = t->base())
            for (const FieldInfo& fi : t->fields) f(fi);
    }
    // Base fields first (construction order), used for copying and writing.
    template <class F>
    void ForEachFieldBaseFirst(F&& f) const {
        if (base()) base()->ForEachFieldBaseFirst(f);
        for (const FieldInfo& fi : fields) f(fi);
    }
    bool Has(std::string_view key) const { return markers.find(key) != markers.end(); }
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    template <class C, class V>
    FieldInfo& Field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.ops = &FieldCodec<V>::Ops();
        f.valueType = typeid(V);
        f.owner = &m_info;
        f.address = [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); };
        m_info.fields.push_back(std::move(f));
        return m_info.fields.back();
    }
    template <class C>
    TypeBuilder& Operation(std::string name, void (C::*fn)()) {
        m_info.operations.push_back({std::move(name), [fn](void* p) { (static_cast<T*>(p)->*fn)(); }});
        return *this;
    }
    TypeBuilder& Mark(std::string key, std::string value = "") {
        m_info.markers[std::move(key)] = std::move(value);
        return *this;
    }
    TypeInfo& info() { return m_info; }

private:
    TypeInfo& m_info;
};

class TypeRegistry {
public:
    static TypeRegistry& Instance();

    template <class T, class Base = void>
    TypeInfo& Register(std::string name);

    // An interface type (no fields, no construction) other types may list as a base.
    template <class T>
    TypeInfo& RegisterInterface(std::string name);
    template <class T, class I>
    void AddInterface() {
        TypeInfo* t = Mutable(typeid(T));
        const TypeInfo* i = Find(typeid(I));
        if (!t || !i) throw std::logic_error("AddInterface on an unregistered type");
        for (auto* b : t->bases)
            if (b == i) return;
        if (t->bases.empty()) {
            t->bases.push_back(nullptr);
            t->baseCasts.push_back(nullptr);
        }
        t->bases.push_back(i);
        t->baseCasts.push_back([](void* p) -> void* { return static_cast<I*>(static_cast<T*>(p)); });
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index t) const;
    template <class T>
    const TypeInfo* Of() const {
        return Find(typeid(T));
    }
    template <class T>
    const TypeInfo& Require() const {
        const TypeInfo* t = Find(typeid(T));
        if (!t) throw std::logic_error(std::string("type not registered: ") + typeid(T).name());
        return *t;
    }
    // Runtime type of an object (its registered most-derived type).
    const TypeInfo* TypeOf(const Object* o) const { return o ? Find(typeid(*o)) : nullptr; }
    std::vector<const TypeInfo*> All() const;

private:
    TypeInfo* Mutable(std::type_index t);
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> m_byType;
    std::unordered_map<std::string, TypeInfo*> m_byName;
};

}  // namespace engine

// Value codecs, so that every Describe sees them.
#include "engine/core/FieldCodecs.h"
