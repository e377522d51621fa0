/*
 * Checks the random source by sampling it: the bounds of the integer and float ranges, the length
 * and spread of unit vectors, and repeatability. The functions are static, so each test first
 * makes a Harness, whose seed option fixes the sequence.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/Harness.h"

using engine::Random;

namespace {

TEST(Random, IntegerRangeExcludesTheUpperBoundAndEmptyRangeGivesMin) {
    support::Harness h;
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
    EXPECT_EQ(Random::Range(-2, -1), -2);
}

TEST(Random, FloatRangeIncludesBothEnds) {
    support::Harness h;
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        float v = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The ends are approached, not required exactly. The last 0.001 is 1/2000 of the range, so
    // 200000 draws put about 100 values there.
    EXPECT_LT(lo, -0.999f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST(Random, UnitSphereHasLengthOne) {
    support::Harness h;
    engine::Vec3 sum(0);
    for (int i = 0; i < 5000; ++i) {
        engine::Vec3 v = Random::onUnitSphere();
        ASSERT_NEAR(glm::length(v), 1.0f, 1e-5f);
        sum += v;
    }
    // For 5000 independent directions the mean has a length of about 0.014, well under the limit.
    EXPECT_LT(glm::length(sum) / 5000.0f, 0.05f);  // spread over the sphere, not one pole
}

TEST(Random, SameSeedSameSequence) {
    auto draw = [](uint64_t seed) {
        support::HarnessOptions o;
        o.seed = seed;
        support::Harness h(o);
        std::vector<float> v;
        for (int i = 0; i < 20; ++i)
            v.push_back(static_cast<float>(Random::Range(0, 1000)) + Random::value());
        return v;
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
}

}  // namespace
