#pragma once
// Keeps the heads-up display (the level label, the sound switch) from hiding a vehicle: while a
// vehicle shows under one of its elements, that element fades to m_fadedAlpha, and it comes back
// once the vehicle has passed. Fades run on elapsed time.
//
// It scales the alpha of the element's images and texts. A colour that someone else sets
// meanwhile (the sound switch shows its state by colour) is taken as the element's new colour.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiGraphic.h"

class HudClearance : public engine::Component {
public:
    void OnUpdate() override;
    // The current alpha factor of element i (1: fully shown).
    float alphaOf(size_t i) const { return i < m_alpha.size() ? m_alpha[i] : 1.0f; }
    static void Describe(engine::TypeBuilder<HudClearance>& t);

private:
    struct Graphic {
        engine::Ref<engine::UiGraphic> graphic;
        float baseAlpha = 1;
        float written = -1;  // the alpha this component last set
    };
    std::vector<engine::Ref<engine::SceneObject>> m_elements;
    float m_fadedAlpha = 0.2f;
    float m_fadeSeconds = 0.15f;

    std::vector<float> m_alpha;
    std::vector<std::vector<Graphic>> m_graphics;
};
