#pragma once
// A glint that pulses: the sprite on this object grows, turns and fades in and out, so a
// diamond catches the eye.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class Sparkle : public engine::Component {
public:
    void OnStart() override;
    void OnUpdate() override;
    static void Describe(engine::TypeBuilder<Sparkle>& t);

private:
    float m_period = 1.2f;  // seconds per pulse
    float m_phase = 0.0f;   // 0..1, so neighbouring diamonds do not pulse together
    float m_baseScale = 1.0f;
};
