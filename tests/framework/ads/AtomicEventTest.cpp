/*
 * Checks an event list whose handlers may change while it is being raised or from several threads
 * at once. Add returns a token, and Remove reports whether that token was still registered.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/ads/AtomicEvent.h"

using Tavok::Core::Ads::AtomicEvent;

TEST(AtomicEventTest, RaisesInOrderAndSkipsHandlersRemovedDuringTheRaise) {
    AtomicEvent<std::function<void(int)>> e;
    std::vector<std::string> calls;
    // Captured by reference below, because the first handler needs a token that exists only after
    // the next Add.
    engine::EventToken second = 0;
    e.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.Remove(second);
    });
    second = e.Add([&](int) { calls.push_back("second"); });
    e.Add([&](int) { calls.push_back("third"); });
    e.Raise(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "third"}));
    EXPECT_EQ(e.Count(), 2u);
    EXPECT_FALSE(e.Remove(second));
    AtomicEvent<std::function<void()>> empty;
    empty.Raise();
}

TEST(AtomicEventTest, AddAndRemoveFromManyThreadsLoseNothing) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the wasm build has no threads";
#endif
    AtomicEvent<std::function<void()>> e;
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            std::vector<engine::EventToken> mine;
            for (int i = 0; i < kEach; ++i) mine.push_back(e.Add([] {}));
            // Removes indices 0, 2, ... 498, so each thread leaves 250 of its 500 handlers and 4 *
            // 250 = 1000 remain.
            for (size_t i = 0; i < mine.size(); i += 2) ASSERT_TRUE(e.Remove(mine[i]));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(e.Count(), static_cast<size_t>(kThreads * kEach / 2));
    int raised = 0;
    // Added after the joins, so the plain int is touched by one thread only.
    e.Add([&] { ++raised; });
    e.Raise();
    EXPECT_EQ(raised, 1);
}
