#pragma once
// A multicast event: listeners are called in the order they were added.
//
// Add returns a token that Remove takes. Raising with no listener does nothing.
// A listener removed while the event is being raised is not called afterwards,
// and one added during a raise is first called on the next raise.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using EventToken = uint64_t;

template <class Signature>
class Event;

template <class... Args>
class Event<std::function<void(Args...)>> {
public:
    using Handler = std::function<void(Args...)>;

    EventToken Add(Handler h) {
        EventToken t = ++m_next;
        m_entries.push_back({t, std::move(h)});
        return t;
    }
    bool Remove(EventToken t) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->token == t) {
                if (m_raising) {
                    it->token = 0;  // skipped now, swept after the raise
                    m_dirty = true;
                } else {
                    m_entries.erase(it);
                }
                return true;
            }
        }
        return false;
    }
    void Clear() {
        if (m_raising) {
            for (auto& e : m_entries) e.token = 0;
            m_dirty = true;
        } else {
            m_entries.clear();
        }
    }
    bool HasListeners() const {
        for (auto& e : m_entries)
            if (e.token) return true;
        return false;
    }
    explicit operator bool() const { return HasListeners(); }
    size_t Count() const {
        size_t n = 0;
        for (auto& e : m_entries) n += e.token != 0;
        return n;
    }

    template <class... A>
    void Raise(A&&... args) {
        if (m_entries.empty()) return;
        bool outer = !m_raising;
        m_raising = true;
        // Ends the raise even when a listener throws, so removals are swept.
        struct EndRaise {
            Event* e;
            bool outer;
            ~EndRaise() {
                if (!outer) return;
                e->m_raising = false;
                if (e->m_dirty) {
                    std::erase_if(e->m_entries, [](const Entry& x) { return x.token == 0; });
                    e->m_dirty = false;
                }
            }
        } end{this, outer};
        size_t n = m_entries.size();
        for (size_t i = 0; i < n && i < m_entries.size(); ++i) {
            if (m_entries[i].token == 0) continue;
            Handler h = m_entries[i].fn;  // the list may change inside the call
            h(args...);
        }
    }
    template <class... A>
    void operator()(A&&... args) {
        Raise(std::forward<A>(args)...);
    }

private:
    struct Entry {
        EventToken token;
        Handler fn;
    };
    std::vector<Entry> m_entries;
    EventToken m_next = 0;
    bool m_raising = false;
    bool m_dirty = false;
};

}  // namespace engine
