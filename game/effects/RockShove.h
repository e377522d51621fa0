#pragma once
// A rock in a vehicle's way is shoved aside: while a vehicle's trigger boxes touch it, it slides
// sideways out of the tunnel they dig (to the side its centre lies on, outwards when it sits
// dead on the vehicle's line) and rolls a little as it goes, so no rock is left hanging in a
// tunnel. The vehicle's own reaction (its drill stops turning while it touches) is unchanged;
// the slide runs on elapsed time.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class RockShove : public engine::Component {
public:
    void OnStart() override;
    void OnContactStay(engine::Collider& other) override;
    void OnUpdate() override;
    // Where the rock is sliding to (its x), or its own x when it is not being shoved.
    float targetX() const { return m_targetX; }
    static void Describe(engine::TypeBuilder<RockShove>& t);

private:
    float m_clearance = 0.06f;     // gap left between the rock and the tunnel's side
    float m_slideSeconds = 0.08f;  // the slide's time constant
    float m_rollPerUnit = 35.0f;   // degrees of roll per unit slid

    float m_targetX = 0;
    bool m_started = false;
};
