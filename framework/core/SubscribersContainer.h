#pragma once
// Files subscriptions to observables under keys of the owner's choosing and ends all those
// under one key at once. A missing key (null) stands for the container itself. A key, once
// used, stays in the map; freeing it only empties its list. Main thread only.
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/rx/Observable.h"

class SubscribersContainer {
public:
    SubscribersContainer() = default;
    SubscribersContainer(const SubscribersContainer&) = delete;
    SubscribersContainer& operator=(const SubscribersContainer&) = delete;

    // Subscribes `callback` to the values of `reactProp` and files the handle under the key
    // (compared by identity).
    template <class T>
    void Subscribe(platform::rx::IObservable<T>& reactProp, std::function<void(const T&)> callback,
                   const void* subscriptionKey = nullptr) {
        FixSubscriptionKey(subscriptionKey);
        auto& list = m_subscribeMap[subscriptionKey];
        list.push_back(reactProp.Subscribe(std::move(callback)));
    }
    // Ends every subscription filed under the key, in filing order, then empties its list. If
    // disposing a handle throws, the error reaches the caller and the list is left as it was.
    void FreeSubscribers(const void* subscriptionKey = nullptr) {
        FixSubscriptionKey(subscriptionKey);
        auto it = m_subscribeMap.find(subscriptionKey);
        if (it == m_subscribeMap.end()) return;
        for (auto& h : it->second)
            if (h) h->Dispose();
        it->second.clear();
    }
    // True when no subscription is filed under any key.
    bool IsEmpty() const {
        for (auto& [k, list] : m_subscribeMap)
            if (!list.empty()) return false;
        return true;
    }

private:
    void FixSubscriptionKey(const void*& subscriptionKey) const {
        if (!subscriptionKey) subscriptionKey = this;
    }
    std::unordered_map<const void*, std::vector<platform::rx::DisposableHandle>> m_subscribeMap;
};
