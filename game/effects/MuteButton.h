#pragma once
// The sound switch on the screen. Its state is the settings store's "sound_muted" (1: muted),
// applied to the engine's audio when the scene loads, so a muted game stays muted after a
// restart. The button shows the state by its label and its colour.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class MuteButton : public engine::Component {
public:
    static constexpr const char* kMutedKey = "sound_muted";

    void OnWake() override;
    // The button's operation.
    void ToggleMute();
    static void Describe(engine::TypeBuilder<MuteButton>& t);

private:
    void Show(bool muted);
    engine::Ref<engine::Text> m_label;
    engine::Ref<engine::Image> m_image;
    engine::Color m_onColor{0.18f, 0.28f, 0.36f, 0.85f};
    engine::Color m_offColor{0.55f, 0.2f, 0.2f, 0.85f};
};
