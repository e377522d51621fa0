#pragma once
// C++20 coroutines' library part. A standard library without <coroutine> (the web
// toolchain's) still has the pre-standard <experimental/coroutine>, which the compiler
// accepts for C++20 coroutines; its types are brought into std under the standard names.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
