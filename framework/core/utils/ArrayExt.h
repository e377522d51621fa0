#pragma once
// Array slicing and shuffling.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

class ArrayExt {
public:
    // A copy of `length` elements of `data` from `index` on; std::out_of_range when the range
    // is not inside `data`.
    template <class T>
    static std::vector<T> SubArray(const std::vector<T>& data, int index, int length) {
        if (index < 0 || length < 0 || static_cast<size_t>(index) + static_cast<size_t>(length) > data.size())
            throw std::out_of_range("SubArray: the range is outside the array");
        return std::vector<T>(data.begin() + index, data.begin() + index + length);
    }

    // A new array with the elements in random order: a clock-seeded generator gives each
    // element a non-negative 32-bit key, and a stable sort orders them by key.
    template <class T>
    static std::vector<T> Shuffle(const std::vector<T>& array) {
        std::mt19937 rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<int32_t> key(0, std::numeric_limits<int32_t>::max() - 1);
        std::vector<std::pair<int32_t, size_t>> order;
        order.reserve(array.size());
        for (size_t i = 0; i < array.size(); ++i) order.emplace_back(key(rng), i);
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<T> out;
        out.reserve(array.size());
        for (auto& [k, i] : order) out.push_back(array[i]);
        return out;
    }
};
