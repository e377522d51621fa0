/*
 * Packs each pair into one 64-bit key in a flat table and probes slot by slot from the key's hash.
 * Capacity is zero or 64 times a power of two, so a mask can wrap the index. Erasing leaves a
 * marker that lookups walk past; Rehash drops the markers when Insert runs short of room and after
 * EraseIf. At least half of the slots stay empty, which is what ends the probe loops.
 */
#include "engine/physics/IgnoredPairSet.h"

namespace engine {

size_t IgnoredPairSet::Find(uint64_t key) const {
    if (m_slots.empty()) return SIZE_MAX;
    size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        uint64_t s = m_slots[i];
        if (s == key) return i;
        if (s == kEmpty) return SIZE_MAX;
    }
}

bool IgnoredPairSet::Contains(uint32_t a, uint32_t b) const {
    return Find(Key(a, b)) != SIZE_MAX;
}

void IgnoredPairSet::Rehash(size_t capacity) {
    std::vector<uint64_t> old = std::move(m_slots);
    m_slots.assign(capacity, kEmpty);
    m_used = m_size;
    size_t mask = capacity - 1;
    for (uint64_t k : old) {
        if (k == kEmpty || k == kErased) continue;
        size_t i = Hash(k) & mask;
        while (m_slots[i] != kEmpty) i = (i + 1) & mask;
        m_slots[i] = k;
    }
}

bool IgnoredPairSet::Insert(uint32_t a, uint32_t b) {
    // Keep at most half of the slots in use, so probes stay short.
    if ((m_used + 1) * 2 > m_slots.size()) {
        // Sized by live keys, not markers: with 32 of 64 slots used, 10 live keys keep 64, while
        // 20 give 128.
        size_t cap = m_slots.empty() ? 64 : m_slots.size();
        while ((m_size + 1) * 2 > cap) cap *= 2;
        if ((m_size + 1) * 4 > cap) cap *= 2;
        Rehash(cap);
    }
    uint64_t key = Key(a, b);
    size_t mask = m_slots.size() - 1;
    size_t reuse = SIZE_MAX;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        uint64_t s = m_slots[i];
        if (s == key) return false;
        // Only remembered for now, since the key may still sit further along; m_used already
        // counts this slot.
        if (s == kErased && reuse == SIZE_MAX) reuse = i;
        if (s == kEmpty) {
            if (reuse == SIZE_MAX) {
                reuse = i;
                ++m_used;
            }
            m_slots[reuse] = key;
            ++m_size;
            return true;
        }
    }
}

bool IgnoredPairSet::Erase(uint32_t a, uint32_t b) {
    size_t i = Find(Key(a, b));
    if (i == SIZE_MAX) return false;
    // Marking the slot empty would hide keys that were placed beyond it.
    m_slots[i] = kErased;
    --m_size;
    return true;
}

void IgnoredPairSet::EraseIf(const std::function<bool(uint32_t, uint32_t)>& drop) {
    for (uint64_t& s : m_slots)
        if (s != kEmpty && s != kErased && drop(uint32_t(s >> 32), uint32_t(s))) {
            s = kErased;
            --m_size;
        }
    Rehash(m_slots.empty() ? 0 : m_slots.size());
}

void IgnoredPairSet::Clear() {
    m_slots.clear();
    m_size = m_used = 0;
}

}  // namespace engine
