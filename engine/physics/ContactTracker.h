#pragma once
// The contacts of the physics world (engine/physics only): which reporting pairs overlap
// after a step, and the Begin, Stay and End callbacks from the difference between the
// sorted overlaps of this step and the last.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsProxies.h"

namespace engine {

class Component;

namespace detail {

class ContactTracker {
public:
    explicit ContactTracker(const PairRules& rules) : m_rules(rules) {}

    // This step's overlaps: the reporting pairs among `candidates` whose boxes overlap. A pair
    // whose boxes have not changed since its last test (at an earlier epoch) keeps that answer;
    // the others are tested, once each, and remember the answer at `epoch`.
    void Collect(std::span<const ColliderPair> candidates, uint64_t epoch);
    // Sends Begin, Stay and End for the change since the last step's overlaps.
    void Report();
    // Room for `n` overlaps a step, made while a level loads rather than when a step first
    // meets that many.
    void Reserve(size_t n);
    // A collider leaves: its overlaps go without an End.
    void Forget(const ColliderProxy* p);

    // True while callbacks are being sent (proxies must stay allocated until it ends).
    bool dispatching() const { return m_dispatching; }
    size_t overlapCount() const { return m_previous.size(); }
    // Box tests made so far.
    uint64_t boxTests() const { return m_boxTests; }

private:
    struct Overlap {
        uint64_t ka, kb;  // creation order of the two colliders, ka < kb
        ColliderProxy* a;
        ColliderProxy* b;
        bool operator<(const Overlap& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
        bool operator==(const Overlap& o) const { return ka == o.ka && kb == o.kb; }
    };
    enum class Event : uint8_t { Begin, Stay, End };
    struct Pending {
        Event event;
        ColliderProxy* a;
        ColliderProxy* b;
    };

    void Send(Event e, ColliderProxy& self, ColliderProxy& other);

    const PairRules& m_rules;
    std::vector<Overlap> m_previous, m_current;
    std::vector<Pending> m_pending;
    std::vector<Component*> m_receivers;
    bool m_dispatching = false;
    uint64_t m_boxTests = 0;
};

}  // namespace detail
}  // namespace engine
