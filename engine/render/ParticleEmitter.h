#pragma once
// A small particle emitter for dust and confetti: a burst on its first frame after it becomes
// active, then a steady rate while it stays active. Particles fly from the object's position in a cone
// around `direction`, fall with `gravity`, spin, fade and shrink over their lifetime.
// It draws its own random numbers, so it never disturbs the game's shared generator.
#include <random>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    Color color{1, 1, 1, 1};
    float age = 0, lifetime = 1, size = 0.1f, angle = 0, spin = 0;
};

class ParticleEmitter : public Renderer {
public:
    int burst() const { return m_burst; }
    void SetBurst(int n) { m_burst = n; }
    float rate() const { return m_rate; }
    void SetRate(float r) { m_rate = r; }
    float lifetime() const { return m_lifetime; }
    void SetLifetime(float s) { m_lifetime = s; }
    float speed() const { return m_speed; }
    void SetSpeed(float s) { m_speed = s; }
    float spread() const { return m_spread; }
    void SetSpread(float degrees) { m_spread = degrees; }
    Vec3 direction() const { return m_direction; }
    void SetDirection(Vec3 d) { m_direction = d; }
    float size() const { return m_size; }
    void SetSize(float s) { m_size = s; }
    Vec3 gravity() const { return m_gravity; }
    void SetGravity(Vec3 g) { m_gravity = g; }
    const std::vector<Color>& colors() const { return m_colors; }
    void SetColors(std::vector<Color> c) { m_colors = std::move(c); }
    float roundness() const { return m_roundness; }
    void SetRoundness(float r) { m_roundness = r; }
    int maxParticles() const { return m_maxParticles; }
    void SetMaxParticles(int n) { m_maxParticles = n; }

    // Emits `n` particles now (up to the maximum alive).
    void Emit(int n);
    const std::vector<Particle>& particles() const { return m_particles; }
    int aliveCount() const { return static_cast<int>(m_particles.size()); }

    Bounds bounds() const override;

    void OnWake() override { EnrolWorld(RenderKind::Particles); }
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    static void Describe(TypeBuilder<ParticleEmitter>& t);

private:
    int m_burst = 20;
    float m_rate = 0.0f;
    float m_lifetime = 1.0f;
    float m_speed = 3.0f;
    float m_spread = 360.0f;
    Vec3 m_direction{0, 1, 0};
    float m_size = 0.15f;
    Vec3 m_gravity{0, -9.81f, 0};
    std::vector<Color> m_colors;
    float m_roundness = 1.0f;
    int m_maxParticles = 1000;

    std::vector<Particle> m_particles;
    float m_pending = 0;  // fraction of a particle owed by the rate
    std::mt19937 m_random{0x5eed};
    bool m_seeded = false;
    bool m_burstPending = false;
};

}  // namespace engine
