#pragma once
// One-off particle bursts (chips, shards, glitter) that live on their own object, so they
// outlast whatever caused them (a crate that is gone the moment it shatters), and clean up.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

struct BurstStyle {
    int count = 12;
    float speed = 3.0f;
    float size = 0.12f;
    float lifetime = 0.6f;
    float gravity = -9.0f;
    float roundness = 0.3f;
    int sortingOrder = 8;
    std::vector<engine::Color> colors;
};

// Emits `style.count` particles at `position` (world) from a new root object that destroys
// itself once they are gone.
void SpawnBurst(engine::Vec3 position, const BurstStyle& style);

// Destroys its object after m_seconds of game time.
class AutoDestroy : public engine::Component {
public:
    void SetSeconds(float s) { m_seconds = s; }
    void OnUpdate() override;
    static void Describe(engine::TypeBuilder<AutoDestroy>& t);

private:
    float m_seconds = 1.0f;
};
