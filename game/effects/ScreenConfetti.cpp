/*
 * Runs the shower as a small state machine on m_age, which is negative while the followed object
 * is hidden. Showing the object starts the age at zero; each update then adds the pieces that are
 * due, moves them all and drops those that have left the screen. Hiding it clears everything, so
 * the next showing begins a fresh shower. Drawing only reads the pieces, then emits the m_over
 * canvas on top of them.
 */
#include "game/effects/ScreenConfetti.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Text.h"

void ScreenConfetti::OnStart() {
    // A negative count is clamped first, since the cast to size_t would turn it into a huge
    // reservation.
    m_pieces.reserve(static_cast<size_t>(std::max(m_count, 0)) + 1);
    const engine::Canvas* over = m_over.get();
    if (!over) return;
    std::vector<engine::Text*> texts;
    over->sceneObject().GetComponentsInChildren(texts, true);
    for (const engine::Text* t : texts) t->Atlas(over->scaleFactor());
}

void ScreenConfetti::OnUpdate() {
    engine::SceneObject* f = m_follow.get();
    bool shown = f && f->activeInHierarchy();
    if (!shown) {
        m_pieces.clear();
        m_age = -1;
        return;
    }
    float dt = engine::Time::deltaTime();
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    if (m_age < 0) {
        m_age = 0;
        m_spawned = 0;
    }
    m_age += dt;
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // A first shower at once, then a steady fall for m_seconds.
    float due = m_age < m_seconds ? m_count * (0.4f + 0.6f * m_age / m_seconds) : 0.0f;
    // With 90 pieces over 4 seconds, 36 are due at age 0 and 63 at age 2. From age 4 on due is 0,
    // so the loop adds no more and the pieces in the air finish their fall.
    while (m_spawned < due) {
        m_spawned += 1;
        Piece p;
        // Pieces start above the top edge, spread over 30 % of the screen's height, so they do not
        // enter in one line.
        p.position = {u(m_random) * w, h + u(m_random) * h * 0.3f};
        p.velocity = {(u(m_random) - 0.5f) * w * 0.3f, -h * (0.15f + 0.2f * u(m_random))};
        p.size = h * (0.009f + 0.008f * u(m_random));
        p.phase = u(m_random) * 6.28f;
        p.spin = 4.0f + 6.0f * u(m_random);
        // The modulo keeps the index in range should the product round up to the list's size.
        p.color = m_colors.empty()
                      ? engine::Color{1, 0.8f, 0.2f, 1}
                      : m_colors[static_cast<size_t>(u(m_random) * m_colors.size()) % m_colors.size()];
        m_pieces.push_back(p);
    }
    for (size_t i = 0; i < m_pieces.size();) {
        Piece& p = m_pieces[i];
        // Only the sideways drift dies away, at a rate independent of the frame time; the fall
        // speed stays constant.
        p.velocity.x *= std::exp(-1.5f * dt);
        p.position += p.velocity * dt + engine::Vec2(std::sin(m_age * 3.0f + p.phase) * h * 0.05f * dt, 0.0f);
        p.phase += p.spin * dt;
        if (p.position.y < -p.size * 2) {
            // The last piece fills the gap, and i stays put so that the moved piece is still
            // updated this frame.
            m_pieces[i] = m_pieces.back();
            m_pieces.pop_back();
        } else {
            ++i;
        }
    }
}

void ScreenConfetti::OnDrawGui() {
    engine::Engine* e = engine::Engine::Current();
    for (const Piece& p : m_pieces) {
        // A paper square turning over: its width follows the cosine of its turn.
        float halfW = p.size * (0.15f + 0.85f * std::abs(std::cos(p.phase))) * 0.5f;
        float halfH = p.size * 0.5f;
        engine::Quad2D q;
        q.min = p.position - engine::Vec2(halfW, halfH);
        q.max = p.position + engine::Vec2(halfW, halfH);
        q.color = p.color;
        q.cornerRadius = 1.5f;
        e->drawList2D().Add(q);
    }
    if (const engine::Canvas* over = m_over.get()) over->Emit(e->drawList2D());
}

void ScreenConfetti::Describe(engine::TypeBuilder<ScreenConfetti>& t) {
    t.Field("m_follow", &ScreenConfetti::m_follow);
    t.Field("m_over", &ScreenConfetti::m_over);
    t.Field("m_count", &ScreenConfetti::m_count);
    t.Field("m_seconds", &ScreenConfetti::m_seconds);
    t.Field("m_colors", &ScreenConfetti::m_colors);
}
