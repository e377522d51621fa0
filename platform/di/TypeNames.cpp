/*
 * Turns a type_index into readable text, preferring the registry's name in TypeName and building
 * the dotted form from the demangled one.
 */
#include "platform/di/TypeNames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/TypeRegistry.h"

namespace platform::di {

std::string CppTypeName(std::type_index t) {
    int status = 0;
    // The demangler returns a malloc'd buffer, hence std::free; on failure the raw name is used.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                             std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(t.name());
}

std::string TypeName(std::type_index t) {
    if (const engine::TypeInfo* ti = engine::TypeRegistry::Instance().Find(t)) return ti->name;
    return CppTypeName(t);
}

std::string DottedTypeName(std::type_index t) {
    std::string s = CppTypeName(t);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Consumes both colons: "A::B" becomes "A.B".
        if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace platform::di
