// Bullet's allocation hooks: free lists by size (see BulletAllocator.h).
#include "engine/physics/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace engine::detail {

namespace {

// Blocks of up to kLargest bytes come in classes of kGrain bytes; each carries a header of
// kHeader bytes in front of what Bullet sees: a mark and its class. A block without the mark
// (a large one, or one Bullet's own allocator made before the hooks were in) keeps the
// address malloc gave just in front of it, as Bullet's own allocator does.
constexpr size_t kGrain = 16, kHeader = 16, kLargest = 4096, kClasses = kLargest / kGrain + 1;
constexpr uint64_t kPoolMark = 0x6c6f6f5074656c42ull;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free[kClasses] = {};
    size_t inUse = 0;
    size_t systemAllocations = 0;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

void* Allocate(size_t size, int alignment) {
    Pool& pool = ThePool();
    ++pool.inUse;
    const size_t align = alignment > 0 ? static_cast<size_t>(alignment) : kGrain;
    const size_t cls = (size + kGrain - 1) / kGrain;
    if (align <= kGrain && cls < kClasses) {
        if (FreeBlock* b = pool.free[cls]) {
            pool.free[cls] = b->next;
            return b;
        }
        ++pool.systemAllocations;
        auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + std::max<size_t>(cls, 1) * kGrain));
        if (!raw) return nullptr;
        const uint64_t header[2] = {kPoolMark, cls};
        std::memcpy(raw, header, sizeof header);
        return raw + kHeader;
    }
    ++pool.systemAllocations;
    const size_t a = std::max(align, kGrain);
    auto* raw = static_cast<unsigned char*>(std::malloc(size + a + kHeader));
    if (!raw) return nullptr;
    auto at = (reinterpret_cast<uintptr_t>(raw) + kHeader + a - 1) & ~(uintptr_t{a} - 1);
    auto* ptr = reinterpret_cast<unsigned char*>(at);
    std::memset(ptr - kHeader, 0, sizeof(uint64_t));  // no pool mark
    std::memcpy(ptr - sizeof(void*), &raw, sizeof raw);
    return ptr;
}

void Release(void* p) {
    if (!p) return;
    Pool& pool = ThePool();
    auto* ptr = static_cast<unsigned char*>(p);
    uint64_t header[2];
    std::memcpy(header, ptr - kHeader, sizeof header);
    if (header[0] == kPoolMark && header[1] < kClasses) {
        --pool.inUse;
        auto* b = reinterpret_cast<FreeBlock*>(ptr);
        b->next = pool.free[header[1]];
        pool.free[header[1]] = b;
        return;
    }
    void* raw = nullptr;
    std::memcpy(&raw, ptr - sizeof(void*), sizeof raw);
    if (pool.inUse) --pool.inUse;
    std::free(raw);
}

}  // namespace

void UseBulletPool() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    btAlignedAllocSetCustomAligned(&Allocate, &Release);
}

size_t BulletPoolBlocksInUse() {
    return ThePool().inUse;
}

size_t BulletPoolSystemAllocations() {
    return ThePool().systemAllocations;
}

}  // namespace engine::detail
