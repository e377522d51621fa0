/*
 * Computes the pulse afresh from game time on each update, so only the base scale and the phase
 * are kept between frames.
 */
#include "game/effects/Sparkle.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"

void Sparkle::OnStart() {
    m_baseScale = transform().localScale().x;
    // A phase of 0 means unset and is taken from the height: y = 2 gives 0.74.
    if (m_phase == 0.0f) m_phase = static_cast<float>(std::fmod(transform().position().y * 0.37f, 1.0f));
}

void Sparkle::OnUpdate() {
    float period = m_period > 0.05f ? m_period : 0.05f;
    // The added 10 keeps the sum positive when a negative height gave a negative phase.
    float t = static_cast<float>(std::fmod(engine::Time::time() / period + m_phase + 10.0, 1.0));
    // A quick flare in the first 40 % of the pulse, then rest.
    float k = t < 0.4f ? std::sin(t / 0.4f * 3.14159265f) : 0.0f;
    transform().SetLocalScale(engine::Vec3(m_baseScale * (0.25f + 0.75f * k)));
    transform().SetLocalRotation(glm::angleAxis(t * 1.6f, engine::Vec3(0, 0, 1)));
    if (auto* s = sceneObject().GetComponent<engine::SpriteRenderer>()) {
        engine::Color c = s->color();
        c.a = k;
        s->SetColor(c);
    }
}

void Sparkle::Describe(engine::TypeBuilder<Sparkle>& t) {
    t.Field("m_period", &Sparkle::m_period);
    t.Field("m_phase", &Sparkle::m_phase);
}
