#pragma once
// An atomically swapped shared_ptr: std::atomic<std::shared_ptr<T>> where the standard
// library has it, else the same operations through the free atomic functions on a plain
// shared_ptr (the web toolchain's library lacks the specialisation).
#include <atomic>
#include <memory>

namespace engine::compat {

#if defined(__cpp_lib_atomic_shared_ptr)
template <class T>
using AtomicSharedPtr = std::atomic<std::shared_ptr<T>>;
#else
template <class T>
class AtomicSharedPtr {
public:
    AtomicSharedPtr() = default;
    AtomicSharedPtr(std::shared_ptr<T> p) : m_ptr(std::move(p)) {}
    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

    std::shared_ptr<T> load() const { return std::atomic_load(&m_ptr); }
    void store(std::shared_ptr<T> p) { std::atomic_store(&m_ptr, std::move(p)); }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        return std::atomic_compare_exchange_weak(&m_ptr, &expected, std::move(desired));
    }
    bool compare_exchange_strong(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        return std::atomic_compare_exchange_strong(&m_ptr, &expected, std::move(desired));
    }

private:
    std::shared_ptr<T> m_ptr;
};
#endif

}  // namespace engine::compat
