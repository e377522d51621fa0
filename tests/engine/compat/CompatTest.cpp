// The compatibility pieces behave like the standard library they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/compat/AtomicSharedPtr.h"
#include "engine/compat/FromChars.h"

namespace {

// One input with its expected outcome. The consumed count is checked on failures too: "1e999" is
// out of range, yet its five characters count as read.
struct ReadCase {
    const char* text;
    std::errc error;
    size_t consumed;  // characters read (0 when nothing was)
    double value;     // when read
};

// Cases where from_chars and strtod differ are the point: blanks, '+', hexadecimal text.
const ReadCase kReadCases[] = {
    {"0.3", std::errc(), 3, 0.3},
    {"-12.5e2xyz", std::errc(), 7, -1250.0},
    {"1e", std::errc(), 1, 1.0},
    {"30", std::errc(), 2, 30.0},
    {".5", std::errc(), 2, 0.5},
    {"0x1p3", std::errc(), 1, 0.0},
    {"inf", std::errc(), 3, std::numeric_limits<double>::infinity()},
    {" 1", std::errc::invalid_argument, 0, 0},
    {"+1", std::errc::invalid_argument, 0, 0},
    {"-", std::errc::invalid_argument, 0, 0},
    {".", std::errc::invalid_argument, 0, 0},
    {"", std::errc::invalid_argument, 0, 0},
    {"abc", std::errc::invalid_argument, 0, 0},
    {"1e999", std::errc::result_out_of_range, 5, 0},
};

TEST(FromCharsByStrtod, ReadsLikeTheStandardForDoubles) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.text);
        // The string supplies the end pointer, as the function takes a character range and not a
        // terminated text.
        std::string text = c.text;
        // No row expects 7, so a value still at 7 after the call shows that nothing was written.
        double v = 7.0;
        auto r = engine::compat::FromCharsByStrtod(text.data(), text.data() + text.size(), v);
        EXPECT_EQ(r.ec, c.error);
        // The end pointer tells where the number stopped: "-12.5e2xyz" ends after 7 characters,
        // "1e" after 1 because the exponent has no digits, and "0x1p3" after the zero.
        EXPECT_EQ(static_cast<size_t>(r.ptr - text.data()), c.consumed);
        if (c.error == std::errc())
            EXPECT_EQ(v, c.value);
        else
            EXPECT_EQ(v, 7.0) << "the value is left alone on failure";
#if defined(__cpp_lib_to_chars)
        // Where the library has its own floating-point version, the same text goes through it as
        // well, which checks the table against the standard. It starts from 7 too, so the values
        // also agree on failures.
        double s = 7.0;
        auto rs = std::from_chars(text.data(), text.data() + text.size(), s);
        EXPECT_EQ(rs.ec, r.ec);
        EXPECT_EQ(rs.ptr, r.ptr);
        EXPECT_EQ(s, v);
#endif
    }
}

TEST(FromCharsByStrtod, FloatsRangeAndTheDecimalPointIgnoreTheLocale) {
    std::string big = "1e39", pi = "3.25", stop = "2,5";
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the range has to be
    // judged for the target type. The 1 set here must survive that failure.
    float f = 1.0f;
    EXPECT_EQ(engine::compat::FromCharsByStrtod(big.data(), big.data() + big.size(), f).ec,
              std::errc::result_out_of_range);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(engine::compat::FromCharsByStrtod(pi.data(), pi.data() + pi.size(), f).ec, std::errc());
    // 3.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(f, 3.25f);
    // A comma never counts as a decimal point, whatever the C locale says.
    auto r = engine::compat::FromCharsByStrtod(stop.data(), stop.data() + stop.size(), f);
    // Reading "2,5" succeeds with one character consumed, leaving the comma to the caller.
    EXPECT_EQ(r.ptr, stop.data() + 1);
    EXPECT_EQ(f, 2.0f);
}

// The comparison is by pointer, not by the value pointed to. The failed first exchange writes the
// current pointer into the expected one, which is why the second call succeeds without a load in
// between.
TEST(AtomicSharedPtr, CompareExchangeSwapsOnlyTheExpectedPointer) {
    auto first = std::make_shared<const int>(1);
    engine::compat::AtomicSharedPtr<const int> p(first);
    std::shared_ptr<const int> expected = std::make_shared<const int>(1);  // equal value, other object
    EXPECT_FALSE(p.compare_exchange_strong(expected, std::make_shared<const int>(2)));
    EXPECT_EQ(expected, first) << "a failed exchange reports the current pointer";
    EXPECT_TRUE(p.compare_exchange_strong(expected, std::make_shared<const int>(3)));
    EXPECT_EQ(*p.load(), 3);
}

TEST(AtomicSharedPtr, ConcurrentCopyOnWriteAppendsLoseNothing) {
#ifdef __EMSCRIPTEN__
    // The skip returns from the test before a thread is started.
    GTEST_SKIP() << "the wasm build has no threads";
#endif
    engine::compat::AtomicSharedPtr<const std::vector<int>> list(std::make_shared<const std::vector<int>>());
    auto append = [&](int base) {
        for (int i = 0; i < 500; ++i) {
            std::shared_ptr<const std::vector<int>> old = list.load();
            // A failed exchange refreshes the old list with the current one, so each further lap
            // starts from what the other thread published and needs no new load.
            for (;;) {
                // The published list may be being copied by the other thread, so it is never
                // changed in place. The copy is made inside the loop because a failed attempt has
                // already moved it away.
                auto next = std::make_shared<std::vector<int>>(*old);
                next->push_back(base + i);
                // The weak form may also fail without a rival change, which the loop absorbs as
                // one more lap.
                if (list.compare_exchange_weak(old, std::shared_ptr<const std::vector<int>>(std::move(next))))
                    break;
            }
        }
    };
    // The bases give separate ranges, 0 to 499 and 1000 to 1499, so a lost or doubled append shows
    // up in the comparison.
    std::thread a(append, 0), b(append, 1000);
    a.join();
    b.join();
    std::vector<int> got = *list.load();
    // How the two threads interleave differs between runs, so only the sorted contents can be
    // compared.
    std::sort(got.begin(), got.end());
    std::vector<int> want;
    for (int i = 0; i < 500; ++i) want.push_back(i);
    for (int i = 0; i < 500; ++i) want.push_back(1000 + i);
    EXPECT_EQ(got, want);
}

}  // namespace
