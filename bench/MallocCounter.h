#pragma once
// Counts every heap allocation of the program at the C library's level: malloc, calloc,
// realloc and the aligned forms are replaced here by functions that count and then call
// glibc's own, so allocations of Bullet, of the standard library and of operator new (which
// allocates through malloc) are all seen. Include this in one file of a benchmark binary.
//
// To find where counted allocations come from, a benchmark brackets the frames it counts with
// bench::TraceAllocations(true) / (false): with DEEPLINE_MALLOC_TRACE set in the environment,
// each allocation made while tracing prints its call stack to standard error (symbolise it with
// addr2line, or read the names that backtrace_symbols_fd finds).
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// A sanitiser's runtime owns malloc: nothing is replaced and nothing counted.
namespace bench {
inline long long MallocCount() {
    return 0;
}
inline void TraceAllocations(bool) {}
inline void TraceNote(const char*) {}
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

inline std::atomic<bool> g_tracing{false};
inline thread_local bool t_inTrace = false;
// Starts or stops printing the call stack of each allocation (only with DEEPLINE_MALLOC_TRACE set).
inline void TraceAllocations(bool on) {
    static const bool wanted = std::getenv("DEEPLINE_MALLOC_TRACE") != nullptr;
    if (on && wanted) {
        void* warm[1];
        backtrace(warm, 1);  // its first call loads the unwinder, which allocates
    }
    g_tracing.store(on && wanted, std::memory_order_relaxed);
}
// Writes a line among the traced stacks (only while tracing is wanted).
inline void TraceNote(const char* line) {
    static const bool wanted = std::getenv("DEEPLINE_MALLOC_TRACE") != nullptr;
    if (!wanted) return;
    size_t n = 0;
    while (line[n]) ++n;
    if (write(2, line, n) < 0) {
    }
}
inline void Traced() {
    if (!g_tracing.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char kLine[] = "-- allocation:\n";
    if (write(2, kLine, sizeof kLine - 1) < 0) {
    }
    backtrace_symbols_fd(frames, n, 2);
    t_inTrace = false;
}
}  // namespace bench

extern "C" {
void* malloc(size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    bench::Traced();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    bench::Traced();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    bench::Traced();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    bench::Traced();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    bench::Traced();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    bench::g_mallocs.fetch_add(1, std::memory_order_relaxed);
    bench::Traced();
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
