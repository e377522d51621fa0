#pragma once
// A set of unordered pairs of collider ids with constant-time insert, erase and lookup
// (open addressing, linear probing). Ids are never 0.
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class IgnoredPairSet {
public:
    // Returns true when the pair was not in the set.
    bool Insert(uint32_t a, uint32_t b);
    // Returns true when the pair was in the set.
    bool Erase(uint32_t a, uint32_t b);
    bool Contains(uint32_t a, uint32_t b) const;
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Drops every pair for which `drop(a, b)` is true.
    void EraseIf(const std::function<bool(uint32_t, uint32_t)>& drop);
    void Clear();

private:
    static constexpr uint64_t kEmpty = 0;
    static constexpr uint64_t kErased = ~0ull;
    static uint64_t Key(uint32_t a, uint32_t b) {
        return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
    }
    static size_t Hash(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return static_cast<size_t>(k);
    }
    void Rehash(size_t capacity);
    size_t Find(uint64_t key) const;  // slot of key, or npos

    std::vector<uint64_t> m_slots;
    size_t m_size = 0;
    size_t m_used = 0;  // filled or erased slots
};

}  // namespace engine
