#pragma once
// Plays a clip each time its object is shown (the win and lose screens' jingles).
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class SoundOnShow : public engine::Component {
public:
    void OnEnable() override;
    static void Describe(engine::TypeBuilder<SoundOnShow>& t);

private:
    std::shared_ptr<engine::AudioClip> m_clip;
    float m_gain = 1.0f;
};
