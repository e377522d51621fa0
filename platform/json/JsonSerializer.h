#pragma once
// Typed JSON on nlohmann/json and the engine's type registry.
//
// Writing: an object is a JSON object of its registered fields (base fields first; fields
// marked "Inject" or "InjectOptional" are services, not data, and are skipped). Members whose
// value is null are left out. A nested value held through a std::shared_ptr<Base> whose
// runtime type differs from Base gets a first member "$type" with the registered name of its
// runtime type; the top-level value never carries one. Output is indented by two blanks.
//
// Reading honours "$type" only for registered names of types that fit the declared type of the
// member (the type itself or one derived from it): an unknown name, a type that does not fit,
// an abstract type, text larger than `maxBytes` or nested deeper than `maxDepth` fail with a
// JsonError, and nothing outside this closed set is ever created. Unknown members are ignored;
// members missing from the text keep the values the new object was created with.
#include <fmt/format.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json/Box.h"

namespace platform::json {

class JsonError : public std::runtime_error {
public:
    JsonError(const std::string& message, std::string path)
        : std::runtime_error(path.empty() || path == "$" ? message : path + ": " + message),
          m_path(std::move(path)) {}
    // Where in the text the error arose, as a member path ("$.m_inner.m_items[2]").
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Creates the objects the reader then fills (for instance from a DI container).
class CreationConverter {
public:
    virtual ~CreationConverter() = default;
    virtual bool CanCreate(const engine::TypeInfo& objectType) const = 0;
    // An empty box makes the member (or the result) empty.
    virtual Box Create(const engine::TypeInfo& objectType) = 0;
};

struct JsonSettings {
    bool typeNames = true;   // "$type" on nested values whose runtime type differs from the declared one
    bool ignoreNull = true;  // leave out members whose value is null
    bool indented = true;    // two blanks per level; compact otherwise
    size_t maxBytes = 1u << 20;
    int maxDepth = 32;
    std::vector<std::shared_ptr<CreationConverter>> converters;
};

class JsonSerializer {
public:
    // Writes a boxed value under its runtime type; an empty box is written as null.
    static std::string Serialize(const Box& value, const JsonSettings& settings = {});
    template <class T>
    static std::string Serialize(const T& value, const JsonSettings& settings = {}) {
        return Serialize(&value, engine::TypeRegistry::Instance().Require<T>(), settings);
    }
    static std::string Serialize(const void* instance, const engine::TypeInfo& type,
                                 const JsonSettings& settings = {});
    static engine::Json ToJson(const void* instance, const engine::TypeInfo& type,
                               const JsonSettings& settings = {});

    // Reads text into a new object of `type` (or of a type a converter creates). Empty text and
    // null give an empty box. Throws JsonError.
    static Box Deserialize(const std::string& text, const engine::TypeInfo& type,
                           const JsonSettings& settings = {});
    template <class T>
    static std::shared_ptr<T> Deserialize(const std::string& text, const JsonSettings& settings = {}) {
        return Deserialize(text, engine::TypeRegistry::Instance().Require<T>(), settings).template As<T>();
    }
    // Fills an existing object from text. Throws JsonError.
    static void Populate(const std::string& text, void* instance, const engine::TypeInfo& type,
                         const JsonSettings& settings = {});

    // Parses text within the size and depth limits. Throws JsonError.
    static engine::Json Parse(const std::string& text, const JsonSettings& settings);
};

// ---- for field codecs ----

class TypedWriteContext : public engine::WriteContext {
public:
    virtual engine::Json WriteNested(const void* mostDerived, const engine::TypeInfo& runtime,
                                     const engine::TypeInfo* declared) const = 0;
};

class TypedReadContext : public engine::ReadContext {
public:
    virtual Box ReadNested(const engine::Json& j, const engine::TypeInfo* declared) = 0;
};

}  // namespace platform::json

namespace engine {

// A std::shared_ptr to a plain (non-Object) type: in typed JSON a nested value that may hold
// a derived type; elsewhere (asset files) only null. Copying shares the pointee. This is also
// the holder of injected services (see platform/di).
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<!std::is_base_of_v<Object, T>>> {
    struct O : FieldOps {
        FieldKind kind() const override { return FieldKind::Other; }
        void Read(void* f, const Json& j, ReadContext& ctx) const override {
            auto* field = static_cast<std::shared_ptr<T>*>(f);
            if (j.is_null()) {
                field->reset();
                return;
            }
            auto* typed = dynamic_cast<platform::json::TypedReadContext*>(&ctx);
            if (!typed) throw FieldError("a nested value is not allowed here");
            const TypeInfo* declared = TypeRegistry::Instance().Find(typeid(T));
            platform::json::Box b = typed->ReadNested(j, declared);
            if (!b) {
                field->reset();
                return;
            }
            // Converted along the registered bases: an interface need not sit at offset 0.
            void* p = b.type()->UpCast(b.get(), declared);
            if (!p)
                throw FieldError(fmt::format("a {} cannot be held as a {}", b.type()->name,
                                             declared ? declared->name : "?"));
            *field = std::shared_ptr<T>(b.shared(), static_cast<T*>(p));
        }
        Json Write(const void* f, const WriteContext& ctx) const override {
            const auto& p = *static_cast<const std::shared_ptr<T>*>(f);
            auto* typed = dynamic_cast<const platform::json::TypedWriteContext*>(&ctx);
            if (!p || !typed) return nullptr;
            auto& reg = TypeRegistry::Instance();
            const TypeInfo* runtime;
            const void* most;
            if constexpr (std::is_polymorphic_v<T>) {
                runtime = reg.Find(typeid(*p));
                most = dynamic_cast<const void*>(p.get());
            } else {
                runtime = reg.Find(typeid(T));
                most = p.get();
            }
            if (!runtime)
                throw FieldError(std::string("the value's type is not registered: ") + typeid(*p).name());
            return typed->WriteNested(most, *runtime, reg.Find(typeid(T)));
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

}  // namespace engine
