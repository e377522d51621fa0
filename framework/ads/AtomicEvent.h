#pragma once
// A multicast event whose handler list is swapped atomically: Add and Remove copy the list
// and publish the copy with a compare-and-swap, so they may come from any thread while the
// event is being raised. Handlers run in the order they were added; raising with no handler
// does nothing; a handler removed while the event is being raised is not called afterwards.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/compat/AtomicSharedPtr.h"
#include "engine/core/Event.h"

namespace Tavok::Core::Ads {

template <class Signature>
class AtomicEvent;

template <class... Args>
class AtomicEvent<std::function<void(Args...)>> {
public:
    using Handler = std::function<void(Args...)>;

    AtomicEvent() = default;
    AtomicEvent(const AtomicEvent&) = delete;
    AtomicEvent& operator=(const AtomicEvent&) = delete;

    engine::EventToken Add(Handler handler) {
        auto entry = std::make_shared<Entry>(m_next.fetch_add(1) + 1, std::move(handler));
        std::shared_ptr<const List> old = m_list.load();
        for (;;) {
            auto next = std::make_shared<List>(old ? *old : List{});
            next->push_back(entry);
            if (m_list.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(next)))) break;
        }
        return entry->token;
    }

    bool Remove(engine::EventToken token) {
        std::shared_ptr<const List> old = m_list.load();
        for (;;) {
            if (!old) return false;
            auto next = std::make_shared<List>();
            std::shared_ptr<Entry> removed;
            for (const auto& e : *old) {
                if (e->token == token)
                    removed = e;
                else
                    next->push_back(e);
            }
            if (!removed) return false;
            if (m_list.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(next)))) {
                removed->alive.store(false);
                return true;
            }
        }
    }

    void Raise(const Args&... args) const {
        std::shared_ptr<const List> list = m_list.load();
        if (!list) return;
        for (const auto& e : *list)
            if (e->alive.load()) e->fn(args...);
    }
    void operator()(const Args&... args) const { Raise(args...); }

    size_t Count() const {
        std::shared_ptr<const List> list = m_list.load();
        return list ? list->size() : 0;
    }
    bool HasListeners() const { return Count() != 0; }

private:
    struct Entry {
        Entry(engine::EventToken t, Handler f) : token(t), fn(std::move(f)) {}
        engine::EventToken token;
        Handler fn;
        std::atomic<bool> alive{true};
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    engine::compat::AtomicSharedPtr<const List> m_list;
    std::atomic<engine::EventToken> m_next{0};
};

}  // namespace Tavok::Core::Ads
