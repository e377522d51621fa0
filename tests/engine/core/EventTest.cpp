/*
 * Exercises a list of callbacks in which adding a listener returns a token and removing takes that
 * token back, telling whether it was still registered. Raising passes the arguments to the
 * listeners in the order they were added. The harder cases change the list from inside a running
 * raise: a removal holds at once for listeners not yet reached, while an addition waits for the
 * next raise. An exception from a listener leaves the raise, and the event can be raised again
 * afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace {

using Handler = std::function<void(int)>;

TEST(Event, ListenersRunInOrderAndRemoveTakesTheToken) {
    engine::Event<Handler> ev;
    std::vector<std::string> got;
    auto a = ev.Add([&](int v) { got.push_back("a" + std::to_string(v)); });
    ev.Add([&](int v) { got.push_back("b" + std::to_string(v)); });
    ev.Raise(1);
    EXPECT_TRUE(ev.Remove(a));
    EXPECT_FALSE(ev.Remove(a));
    ev.Raise(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(ev.Count(), 1u);
}

TEST(Event, RaiseWithoutListenersDoesNothing) {
    engine::Event<std::function<void()>> ev;
    EXPECT_FALSE(ev);
    ev.Raise();
    auto t = ev.Add([] {});
    ev.Remove(t);
    ev.Raise();
    EXPECT_FALSE(ev.HasListeners());
}

TEST(Event, ListenerRemovedDuringARaiseIsNotCalledAfterwards) {
    engine::Event<Handler> ev;
    std::vector<std::string> got;
    // Declared ahead of the lambdas, which capture the tokens by reference and read them only once
    // the raise runs.
    engine::EventToken second = 0;
    engine::EventToken self = 0;
    self = ev.Add([&](int) {
        got.push_back("first");
        ev.Remove(second);
        ev.Remove(self);  // removing itself while running is safe
    });
    second = ev.Add([&](int) { got.push_back("second"); });
    ev.Add([&](int) {
        got.push_back("third");
        ev.Add([&](int) { got.push_back("late"); });  // first called on the next raise
    });
    ev.Raise(0);
    EXPECT_EQ(got, (std::vector<std::string>{"first", "third"}));
    got.clear();
    ev.Raise(0);
    EXPECT_EQ(got, (std::vector<std::string>{"third", "late"}));
}

TEST(Event, ListenerThatThrowsLeavesTheEventUsable) {
    engine::Event<Handler> ev;
    int calls = 0;
    engine::EventToken thrower = ev.Add([&](int) {
        ev.Remove(thrower);
        throw std::runtime_error("boom");
    });
    ev.Add([&](int) { ++calls; });
    EXPECT_THROW(ev.Raise(0), std::runtime_error);
    // The removal made just before the throw still counts, leaving the counter as the one
    // listener. The throw kept it from running, so the next raise brings it to 1.
    EXPECT_EQ(ev.Count(), 1u);
    ev.Raise(0);
    EXPECT_EQ(calls, 1);
    // Removal outside a raise erases at once again.
    ev.Clear();
    EXPECT_FALSE(ev.HasListeners());
}

}  // namespace
