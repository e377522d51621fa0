/*
 * Turns the broadphase's candidate pairs into contact callbacks, one step at a time. Collect
 * builds a sorted list of the overlapping pairs, and Report merges it with the list kept from the
 * step before to decide which events to send. The events are queued before the first callback
 * runs, because callbacks may make colliders leave while the queue is being walked. Both lists
 * must stay sorted by creation order for the merge to work.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

void ContactTracker::Collect(std::span<const ColliderPair> candidates, uint64_t epoch) {
    m_current.clear();
    // Room to spare at once, so that the lists grow in few steps (Report swaps the two).
    if (m_current.capacity() < candidates.size()) m_current.reserve(2 * candidates.size());
    for (const ColliderPair& pair : candidates) {
        ColliderProxy* a = pair.a;
        ColliderProxy* b = pair.b;
        // Asked again on each step, even when the box answer is remembered: a pair that stops
        // reporting drops out of the list, and Report then sees it as ended.
        if (!m_rules.Reports(*a, *b, true)) continue;
        const auto memo = reinterpret_cast<uintptr_t>(*pair.memo);
        const uint64_t tested = memo >> 1;
        bool overlap;
        // A memo of 11 means tested at epoch 5 with an overlap (5 * 2 + 1). It holds while both
        // boxes are marked 5 or lower; a box marked 6 forces a new test. A memo of 0 was never
        // tested.
        if (tested && a->boxEpoch <= tested && b->boxEpoch <= tested) {
            overlap = memo & 1;
        } else {
            overlap = a->box.Overlaps(b->box);
            *pair.memo = reinterpret_cast<void*>(static_cast<uintptr_t>(epoch << 1 | uint64_t(overlap)));
            ++m_boxTests;
        }
        if (!overlap) continue;
        if (b->order() < a->order()) std::swap(a, b);
        m_current.push_back({a->order(), b->order(), a, b});
    }
    std::sort(m_current.begin(), m_current.end());
}

void ContactTracker::Send(Event e, ColliderProxy& self, ColliderProxy& other) {
    SceneObject* objects[2] = {&self.collider->sceneObject(), nullptr};
    if (self.body && &self.body->rb->sceneObject() != objects[0]) objects[1] = &self.body->rb->sceneObject();
    Collider& otherCollider = *other.collider;
    // Only the components whose type overrides this callback are called: the others would
    // do nothing.
    const unsigned wanted = e == Event::Begin ? kContactBegin : e == Event::Stay ? kContactStay : kContactEnd;
    for (SceneObject* o : objects) {
        if (!o) continue;
        m_receivers.clear();
        for (auto& c : o->components())
            if (c->callbackMask() & wanted) m_receivers.push_back(c.get());
        if (m_receivers.empty()) continue;
        // Walks the collected list, not the object's own, since a callback may add or remove
        // components.
        for (Component* c : m_receivers) {
            if (!self.alive || !other.alive) return;
            if (c->destroyed()) continue;
            switch (e) {
                case Event::Begin:
                    c->OnContactBegin(otherCollider);
                    break;
                case Event::Stay:
                    c->OnContactStay(otherCollider);
                    break;
                case Event::End:
                    c->OnContactEnd(otherCollider);
                    break;
            }
        }
    }
}

void ContactTracker::Report() {
    m_pending.clear();
    if (m_pending.capacity() < 2 * (m_previous.size() + m_current.size()))
        m_pending.reserve(4 * (m_previous.size() + m_current.size()));
    size_t i = 0, j = 0;
    // With 1-2 and 1-4 before and 1-4 and 2-3 now, this queues End for 1-2, Stay for 1-4, then
    // Begin and Stay for 2-3.
    while (i < m_previous.size() || j < m_current.size()) {
        if (j == m_current.size() || (i < m_previous.size() && m_previous[i] < m_current[j])) {
            m_pending.push_back({Event::End, m_previous[i].a, m_previous[i].b});
            ++i;
        } else if (i == m_previous.size() || m_current[j] < m_previous[i]) {
            // A new overlap begins, and it is an overlap of this step as well.
            m_pending.push_back({Event::Begin, m_current[j].a, m_current[j].b});
            m_pending.push_back({Event::Stay, m_current[j].a, m_current[j].b});
            ++j;
        } else {
            m_pending.push_back({Event::Stay, m_current[j].a, m_current[j].b});
            ++i;
            ++j;
        }
    }
    // Swapped before sending, so that a Forget made from a callback edits the list the next step
    // compares against.
    m_previous.swap(m_current);
    m_dispatching = true;
    for (const Pending& p : m_pending) {
        if (!p.a->alive || !p.b->alive) continue;
        Send(p.event, *p.a, *p.b);
        Send(p.event, *p.b, *p.a);
    }
    m_dispatching = false;
    m_pending.clear();
}

void ContactTracker::Reserve(size_t n) {
    m_current.reserve(n);
    m_previous.reserve(n);
    m_pending.reserve(2 * n);
}

void ContactTracker::Forget(const ColliderProxy* p) {
    // Erasing keeps the remaining order, which the next merge needs.
    std::erase_if(m_previous, [p](const Overlap& o) { return o.a == p || o.b == p; });
}

}  // namespace engine::detail
