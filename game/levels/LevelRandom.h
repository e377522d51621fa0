#pragma once
// The level generator's own random numbers: SplitMix64 (Steele, Lea and Flood's mixing
// function; every step is 64-bit integer arithmetic, so every platform draws the same
// sequence) seeded from the level number and the seed, with integer mappings of its own. No
// standard-library distribution is used: their outputs differ between standard libraries,
// and a level must be the same in the browser as natively.
#include <cstdint>

class LevelRandom {
public:
    LevelRandom(int level, uint32_t seed)
        : m_state(Mix(0x4465'6570'6c69'6e65ull ^ (static_cast<uint64_t>(static_cast<uint32_t>(level)) << 32) ^
                      seed)) {}

    uint64_t Next() {
        m_state += 0x9e3779b97f4a7c15ull;
        return Mix(m_state);
    }

    // An integer in [lo, hi], both included (hi < lo gives lo): the top 32 bits scaled by
    // multiplication, never a modulo.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        return lo + static_cast<int>(((Next() >> 32) * span) >> 32);
    }
    // True with a chance of `permille` in 1000.
    bool Chance(int permille) { return Range(0, 999) < permille; }
    // A value in [0, 1) with 24 bits: exact in a float and a double alike.
    double Unit() { return static_cast<double>(Next() >> 40) / static_cast<double>(1u << 24); }

    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

private:
    uint64_t m_state;
};
