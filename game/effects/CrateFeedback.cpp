/*
 * Shows a crate's damage through a badge, sounds, chips, cracks and a flash. OnStart reads the hit
 * points for the first badge number and the tint; each vehicle contact then works out the result
 * of the hit from the points not yet reduced. A breaking hit ends early with the shatter, while
 * other hits update badge and cracks and start the flash timer that OnUpdate runs down.
 */
#include "game/effects/CrateFeedback.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/effects/Burst.h"
#include "game/obstacles/DestructibleObstacle.h"
#include "game/vehicles/VehicleTags.h"

void CrateFeedback::OnStart() {
    auto* crate = sceneObject().GetComponent<DestructibleObstacle>();
    if (!crate) return;
    // With 2 points left this gives 3 hits: 2 to 1, 1 to 0, 0 to -1.
    int hits = HitsToBreak(crate->hp());
    ShowHitsLeft(hits);
    if (hits >= m_strongHits)
        if (auto* r = sceneObject().GetComponent<engine::MeshRenderer>())
            if (auto m = r->material()) m->SetColor(m_strongColor);
}

void CrateFeedback::ShowHitsLeft(int hits) {
    engine::SceneObject* badge = m_badge.get();
    if (!badge) return;
    // The strip has ten cells, so the number must stay within 0 to 9; 3 selects the cell at offset
    // 0.3.
    m_badgeNumber = std::clamp(hits, 0, 9);
    if (auto* s = badge->GetComponent<engine::SpriteRenderer>()) {
        s->SetTiling({0.1f, 1.0f});
        s->SetTileOffset({0.1f * static_cast<float>(m_badgeNumber), 0.0f});
    }
}

void CrateFeedback::OnContactBegin(engine::Collider& other) {
    if (!IsVehicleTag(other.tag())) return;
    auto* crate = sceneObject().GetComponent<DestructibleObstacle>();
    // hp() does not include this hit yet: at 0 the crate breaks now, at 1 it survives.
    bool breaks = crate && crate->hp() - 1 < 0;
    ++m_hits;
    engine::Vec3 at = transform().position() + engine::Vec3(0, 0, -1.2f);
    BurstStyle chips;
    chips.colors = m_chipColors;
    // A vehicle's two trigger boxes hit together: one sound for the pair, not two stacked.
    double now = engine::Time::time();
    // m_lastSound starts far in the past, so the first hit is heard.
    bool sound = now - m_lastSound > kSoundGap;
    if (sound) m_lastSound = now;
    if (breaks) {
        // The first breaking hit sounds even within kSoundGap of a thud; later ones obey the gap.
        if (sound || !m_shattered) engine::Audio::PlayOneShot(m_shatterSound, 0.9f);
        m_shattered = true;
        chips.count = 28;
        chips.speed = 5.0f;
        chips.size = 0.16f;
        chips.lifetime = 0.9f;
        SpawnBurst(at, chips);
        return;
    }
    if (sound) engine::Audio::PlayOneShot(m_hitSound, 0.8f);
    SpawnBurst(at, chips);
    // Subtracts the current hit by hand, matching the test for breaks above.
    if (crate) ShowHitsLeft(HitsToBreak(crate->hp() - 1));
    m_flashLeft = m_flashSeconds;
    if (engine::SceneObject* cracks = m_cracks.get()) {
        if (!m_crackSprites.empty()) {
            auto* sprite = cracks->GetComponent<engine::SpriteRenderer>();
            // The first hit picks sprite 0; with three sprites, the fifth hit stays on 2. The
            // check for an empty list keeps size() - 1 from wrapping around.
            size_t stage = std::min(static_cast<size_t>(m_hits), m_crackSprites.size()) - 1;
            if (sprite) sprite->SetSprite(m_crackSprites[stage]);
            cracks->SetActive(true);
        }
    }
}

void CrateFeedback::OnUpdate() {
    engine::SceneObject* flash = m_flash.get();
    if (!flash) return;
    if (m_flashLeft > 0) m_flashLeft -= engine::Time::deltaTime();
    bool on = m_flashLeft > 0;
    if (flash->activeSelf() != on) flash->SetActive(on);
    // Alpha fades from 0.85 towards 0: half the time left gives 0.425. A zero m_flashSeconds never
    // gets here, so it is not divided by.
    if (on)
        if (auto* s = flash->GetComponent<engine::SpriteRenderer>())
            s->SetColor({1, 1, 1, 0.85f * m_flashLeft / m_flashSeconds});
}

void CrateFeedback::Describe(engine::TypeBuilder<CrateFeedback>& t) {
    t.Field("m_cracks", &CrateFeedback::m_cracks);
    t.Field("m_crackSprites", &CrateFeedback::m_crackSprites);
    t.Field("m_flash", &CrateFeedback::m_flash);
    t.Field("m_hitSound", &CrateFeedback::m_hitSound);
    t.Field("m_shatterSound", &CrateFeedback::m_shatterSound);
    t.Field("m_chipColors", &CrateFeedback::m_chipColors);
    t.Field("m_flashSeconds", &CrateFeedback::m_flashSeconds);
    t.Field("m_badge", &CrateFeedback::m_badge);
    t.Field("m_strongHits", &CrateFeedback::m_strongHits);
    t.Field("m_strongColor", &CrateFeedback::m_strongColor);
}
