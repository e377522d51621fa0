/*
 * Steps a scene frame by frame and checks how many particles an emitter holds. One test follows
 * burst, rate, expiry and reactivation in a single run, so each count depends on the steps before
 * it. The other compares two fresh harnesses to show that emitting leaves the shared random
 * sequence alone.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/render/ParticleEmitter.h"
#include "support/Harness.h"

using namespace engine;

TEST(ParticleEmitter, BurstOnActivationThenRateThenExpiry) {
    support::Harness h;
    auto* o = h.scene().CreateObject("Dust");
    o->SetActive(false);
    auto* e = o->AddComponent<ParticleEmitter>();
    e->SetBurst(10);
    e->SetRate(60);
    e->SetLifetime(0.5f);
    e->SetGravity({0, -10, 0});
    e->SetSpeed(0);
    EXPECT_EQ(e->aliveCount(), 0);
    o->SetActive(true);
    EXPECT_EQ(e->aliveCount(), 0) << "the burst comes with the first frame";
    h.Step();
    // Ten from the burst plus one from the rate: 60 a second gives one in a step of 1/60 s.
    EXPECT_EQ(e->aliveCount(), 11);
    h.Step(5);  // 0.1 s at 60 a second: six from the rate
    EXPECT_NEAR(e->aliveCount(), 16, 1);
    for (const Particle& p : e->particles())
        EXPECT_LT(p.velocity.y, 0) << "gravity pulls every particle down";
    // At 60 a second new particles would keep the count above zero. The rate stays 0 from here, so
    // the second burst gives 10, not 11.
    e->SetRate(0);
    h.Step(40);  // past every lifetime
    EXPECT_EQ(e->aliveCount(), 0);
    o->SetActive(false);
    o->SetActive(true);
    h.Step();
    EXPECT_EQ(e->aliveCount(), 10) << "a new burst each time it becomes active";
    o->SetActive(false);
    EXPECT_EQ(e->aliveCount(), 0);
}

TEST(ParticleEmitter, DoesNotDrawFromTheSharedGeneratorAndHonoursItsCap) {
    auto nextShared = [](bool withEmitter) {
        support::Harness h;  // same seed every time
        if (withEmitter) {
            auto* e = h.scene().CreateObject("Confetti")->AddComponent<ParticleEmitter>();
            e->SetMaxParticles(5);
            e->SetBurst(50);
            e->SetRate(100);
            e->SetColors({{1, 0, 0, 1}, {0, 1, 0, 1}});
            h.Step(3);
            EXPECT_EQ(e->aliveCount(), 5);
            for (const Particle& p : e->particles())
                EXPECT_TRUE(p.color == Color(1, 0, 0, 1) || p.color == Color(0, 1, 0, 1));
        } else {
            h.Step(3);
        }
        // A single shared draw by the emitter would shift the sequence and, almost surely, this
        // value.
        return Random::Range(0, 1000000);
    };
    EXPECT_EQ(nextShared(false), nextShared(true));
}
