/*
 * Checks that slicing and shuffling a vector return new vectors, and that a slice reaching outside
 * the input throws.
 */
#include <gtest/gtest.h>

#include "framework/core/utils/ArrayExt.h"

TEST(ArrayExtTest, SubArrayCopiesTheRangeAndRefusesOutside) {
    std::vector<int> d{1, 2, 3, 4, 5};
    EXPECT_EQ(ArrayExt::SubArray(d, 1, 3), (std::vector<int>{2, 3, 4}));
    // A start equal to the length is valid for an empty slice: 5 + 0 = 5, whereas 3 + 3 = 6 below
    // is past the end.
    EXPECT_TRUE(ArrayExt::SubArray(d, 5, 0).empty());
    EXPECT_THROW(ArrayExt::SubArray(d, 3, 3), std::out_of_range);
    EXPECT_THROW(ArrayExt::SubArray(d, -1, 1), std::out_of_range);
}

TEST(ArrayExtTest, ShuffleKeepsTheElementsAndLeavesTheInput) {
    EXPECT_TRUE(ArrayExt::Shuffle(std::vector<int>{}).empty());
    EXPECT_EQ(ArrayExt::Shuffle(std::vector<int>{7}), (std::vector<int>{7}));
    std::vector<int> in(100);
    for (int i = 0; i < 100; ++i) in[i] = i;
    auto copy = in;
    auto out = ArrayExt::Shuffle(in);
    EXPECT_EQ(in, copy);
    EXPECT_NE(out, in);  // 1 in 100! to fail by chance
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, in);
}
