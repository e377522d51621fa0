#pragma once
// Readable names of C++ types for messages and default keys.
#include <string>
#include <typeindex>

namespace platform::di {

// The demangled C++ name ("Tavok::Storage::Storage").
std::string CppTypeName(std::type_index t);
// The registered name when the type is registered, the demangled C++ name otherwise.
std::string TypeName(std::type_index t);
// The demangled name with "::" written as "." ("Tavok.Storage.Storage").
std::string DottedTypeName(std::type_index t);

}  // namespace platform::di
