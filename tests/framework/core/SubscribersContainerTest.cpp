/*
 * Checks a container that groups subscriptions by key, so that one group or all of them can be
 * freed at once.
 */
#include <gtest/gtest.h>

#include "framework/core/SubscribersContainer.h"

using platform::rx::ReactiveProperty;

TEST(SubscribersContainerTest, FreesByKeyAndKeepsKeys) {
    SubscribersContainer c;
    EXPECT_TRUE(c.IsEmpty());
    ReactiveProperty<int> value(0);
    int keyA = 0;
    std::vector<std::string> seen;
    c.Subscribe<int>(
        value, [&](const int& v) { seen.push_back("a1:" + std::to_string(v)); }, &keyA);
    c.Subscribe<int>(
        value, [&](const int& v) { seen.push_back("a2:" + std::to_string(v)); }, &keyA);
    c.Subscribe<int>(value, [&](const int& v) { seen.push_back("d:" + std::to_string(v)); });
    // Each Subscribe delivers the current value immediately; these three entries are dropped so
    // that only later changes count.
    seen.clear();

    // Holds 0 just like keyA, but its address differs, so it is another key.
    int never = 0;
    c.FreeSubscribers(&never);  // unknown key: nothing
    c.FreeSubscribers(&keyA);
    EXPECT_FALSE(c.IsEmpty());
    value.SetValue(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"d:1"}));

    c.FreeSubscribers();
    EXPECT_TRUE(c.IsEmpty());
    value.SetValue(2);
    EXPECT_EQ(seen.size(), 1u);
    // Freeing must detach the observers from the property itself, not just empty the container.
    EXPECT_EQ(value.observerCount(), 0u);

    // The freed key's list is used again.
    c.Subscribe<int>(
        value, [&](const int& v) { seen.push_back("a3:" + std::to_string(v)); }, &keyA);
    EXPECT_FALSE(c.IsEmpty());
    EXPECT_EQ(seen.back(), "a3:2");
}
