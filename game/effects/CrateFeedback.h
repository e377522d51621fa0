#pragma once
// What a player sees and hears when a vehicle hits a crate: a white flash, wood chips, cracks
// that grow with each hit, a thud; on the breaking hit, a shower of splinters and the shatter.
// Its strength shows before the first hit: a badge on its face counts the hits it still takes
// (9 for nine or more), and a crate that takes m_strongHits or more is tinted as reinforced, so
// an eight-hit crate never looks like a three-hit one.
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
    void OnStart() override;
    void OnUpdate() override;
    int hits() const { return m_hits; }
    // The number the badge shows (-1 without a badge).
    int badgeNumber() const { return m_badgeNumber; }
    // Hits that break a crate with `hp` points left: it shatters on the hit taking it below 0.
    static int HitsToBreak(int hp) { return hp < 0 ? 1 : hp + 1; }
    static void Describe(engine::TypeBuilder<CrateFeedback>& t);

private:
    void ShowHitsLeft(int hits);
    engine::Ref<engine::SceneObject> m_cracks;                       // a sprite in front of the crate
    std::vector<std::shared_ptr<engine::Texture2D>> m_crackSprites;  // one per hit taken
    engine::Ref<engine::SceneObject> m_flash;                        // a white sprite over the crate
    std::shared_ptr<engine::AudioClip> m_hitSound;
    std::shared_ptr<engine::AudioClip> m_shatterSound;
    std::vector<engine::Color> m_chipColors;
    float m_flashSeconds = 0.12f;
    engine::Ref<engine::SceneObject> m_badge;  // a sprite showing one cell of a 0-9 strip
    int m_strongHits = 5;
    engine::Color m_strongColor{0.56f, 0.63f, 0.72f, 1};
    int m_badgeNumber = -1;
    static constexpr double kSoundGap = 0.05;  // hits closer than this share one sound
    double m_lastSound = -1e9;
    bool m_shattered = false;
    int m_hits = 0;
    float m_flashLeft = 0;
};
