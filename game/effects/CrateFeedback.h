#pragma once
// What a player sees and hears when a vehicle hits a crate: a white flash, wood chips, cracks
// that grow with each hit, a thud; on the breaking hit, a shower of splinters and the shatter.
//
// It sits before the crate's DestructibleObstacle on the same object, so it sees the hit
// points as they were before the hit and knows whether this hit breaks the crate.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture2D.h"

class CrateFeedback : public engine::Component {
public:
    void OnContactBegin(engine::Collider& other) override;
    void OnUpdate() override;
    int hits() const { return m_hits; }
    static void Describe(engine::TypeBuilder<CrateFeedback>& t);

private:
    engine::Ref<engine::SceneObject> m_cracks;                       // a sprite in front of the crate
    std::vector<std::shared_ptr<engine::Texture2D>> m_crackSprites;  // one per hit taken
    engine::Ref<engine::SceneObject> m_flash;                        // a white sprite over the crate
    std::shared_ptr<engine::AudioClip> m_hitSound;
    std::shared_ptr<engine::AudioClip> m_shatterSound;
    std::vector<engine::Color> m_chipColors;
    float m_flashSeconds = 0.12f;
    int m_hits = 0;
    float m_flashLeft = 0;
};
