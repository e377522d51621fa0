#pragma once
// Counts every heap allocation of the program at the C library's level: malloc, calloc,
// realloc and the aligned forms are replaced here by functions that count and then call
// glibc's own, so allocations of Bullet, of the standard library and of operator new (which
// allocates through malloc) are all seen. Include this in one file of a benchmark binary.
#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// A sanitiser's runtime owns malloc: nothing is replaced and nothing counted.
namespace bench {
inline long long MallocCount() {
    return 0;
}
}  // namespace bench
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace bench {
inline std::atomic<long long> g_mallocs{0};
// Allocations made so far by the whole program.
inline long long MallocCount() {
    return g_mallocs.load(std::memory_order_relaxed);
}
}  // namespace bench

extern "C" {
void* malloc(size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, n);
    if (!p && n) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}
#endif
