#pragma once
// A JSON creation converter that takes the T objects the reader fills from a container.
#include <stdexcept>
#include <string>

#include "platform/di/DiContainer.h"
#include "platform/json/JsonSerializer.h"

namespace Tavok::Storage {

// The container gave an object that is not of the type asked for.
class InvalidCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class CustomConverter : public platform::json::CreationConverter {
public:
    explicit CustomConverter(platform::di::DiContainer& container) : _container(&container) {}

    // T and the types derived from it.
    bool CanCreate(const engine::TypeInfo& objectType) const override {
        const engine::TypeInfo* t = engine::TypeRegistry::Instance().Of<T>();
        return t && objectType.IsA(t);
    }

    // Resolves `objectType` from the container: nothing bound gives an empty box; an object
    // that is not a T throws InvalidCastError.
    platform::json::Box Create(const engine::TypeInfo& objectType) override {
        std::shared_ptr<void> p = _container->ResolveId(objectType.cppType, /*optional=*/true);
        if (!p) return {};
        auto& reg = engine::TypeRegistry::Instance();
        const engine::TypeInfo* runtime =
            objectType.dynamicType ? reg.Find(objectType.dynamicType(p.get())) : &objectType;
        const engine::TypeInfo* want = reg.Of<T>();
        if (!runtime || !want || !runtime->IsA(want))
            throw InvalidCastError("the container resolved " + objectType.name + " to " +
                                   (runtime ? runtime->name : std::string("an unregistered type")) +
                                   ", which is not a " +
                                   (want ? want->name : std::string("registered type")));
        return platform::json::Box(std::move(p), runtime);
    }

private:
    platform::di::DiContainer* _container;
};

}  // namespace Tavok::Storage
