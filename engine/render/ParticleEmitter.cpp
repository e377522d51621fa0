/*
 * Simulates particles on the CPU in one vector. OnEnable joins the render list, seeds the
 * generator once and arms a burst; OnUpdate then drops expired particles, emits new ones through
 * Emit and moves those alive, and OnDisable leaves the list and clears them. Emit draws from
 * m_random in a fixed order, so adding or reordering a draw changes the particles that follow.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Registration.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
float Uniform(std::mt19937& g, float a, float b) {
    return std::uniform_real_distribution<float>(a, b)(g);
}
}  // namespace

void ParticleEmitter::OnEnable() {
    JoinWorld(RenderKind::Particles);
    // Seeded once, so enabling again continues the sequence rather than repeating the first
    // scatter.
    if (!m_seeded) {
        // Different emitters scatter differently, yet every run is the same.
        m_random.seed(static_cast<uint32_t>(0x5eed + order() * 7919));
        m_seeded = true;
    }
    // Forgets any fraction owed from before the emitter was disabled.
    m_pending = 0;
    m_burstPending = true;
    // Room for as many particles as the emitter may have, when it is switched on rather than
    // at its first emission a frame later: emitting never allocates.
    if (m_particles.capacity() < static_cast<size_t>(std::max(m_maxParticles, 0)))
        m_particles.reserve(static_cast<size_t>(std::max(m_maxParticles, 0)));
}

void ParticleEmitter::OnDisable() {
    LeaveWorld(RenderKind::Particles);
    m_particles.clear();
}

void ParticleEmitter::Emit(int n) {
    Vec3 origin = transform().position();
    Vec3 dir = Normalized(m_direction);
    if (dir == Vec3(0.0f)) dir = Vec3(0, 1, 0);
    // Only the angle in the xy plane counts: straight up is 90 degrees, and a spread of 90 then
    // scatters from 45 to 135.
    float baseAngle = std::atan2(dir.y, dir.x);
    float half = glm::radians(std::clamp(m_spread, 0.0f, 360.0f)) * 0.5f;
    // A maximum raised since the emitter was switched on.
    if (n > 0 && m_particles.capacity() < static_cast<size_t>(std::max(m_maxParticles, 0)))
        m_particles.reserve(static_cast<size_t>(std::max(m_maxParticles, 0)));
    // Particles over the maximum are dropped, not emitted later.
    for (int i = 0; i < n && static_cast<int>(m_particles.size()) < m_maxParticles; ++i) {
        Particle p;
        p.position = origin;
        float a = baseAngle + Uniform(m_random, -half, half);
        float s = m_speed * Uniform(m_random, 0.5f, 1.0f);
        p.velocity = Vec3(std::cos(a), std::sin(a), 0.0f) * s;
        p.lifetime = m_lifetime * Uniform(m_random, 0.75f, 1.0f);
        p.size = m_size * Uniform(m_random, 0.7f, 1.3f);
        p.angle = Uniform(m_random, 0.0f, 6.2831853f);
        p.spin = Uniform(m_random, -8.0f, 8.0f);
        if (!m_colors.empty())
            p.color = m_colors[std::uniform_int_distribution<size_t>(0, m_colors.size() - 1)(m_random)];
        m_particles.push_back(p);
    }
}

void ParticleEmitter::OnUpdate() {
    float dt = Time::deltaTime();
    // Expired particles go first, which frees places under the maximum for this frame's emission.
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    // New particles first, so that every particle drawn has moved at least once.
    if (m_burstPending) {
        m_burstPending = false;
        Emit(m_burst);
    }
    if (m_rate > 0) {
        m_pending += m_rate * dt;
        // Whole particles go out and the rest carries over: a rate of 50 at dt 0.05 owes 2.5, so 2
        // are emitted and 0.5 stays.
        int n = static_cast<int>(m_pending);
        m_pending -= static_cast<float>(n);
        Emit(n);
    }
    for (Particle& p : m_particles) {
        p.age += dt;
        p.velocity += m_gravity * dt;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
    }
}

Bounds ParticleEmitter::bounds() const {
    // With nothing alive this stays a zero-size box at the emitter.
    Bounds b{transform().position(), Vec3(0.0f)};
    for (const Particle& p : m_particles) b.Encapsulate(p.position);
    return b;
}

// Names the settings only; live particles, m_pending and the generator are left out.
void ParticleEmitter::Describe(TypeBuilder<ParticleEmitter>& t) {
    t.Field("m_burst", &ParticleEmitter::m_burst);
    t.Field("m_rate", &ParticleEmitter::m_rate);
    t.Field("m_lifetime", &ParticleEmitter::m_lifetime);
    t.Field("m_speed", &ParticleEmitter::m_speed);
    t.Field("m_spread", &ParticleEmitter::m_spread);
    t.Field("m_direction", &ParticleEmitter::m_direction);
    t.Field("m_size", &ParticleEmitter::m_size);
    t.Field("m_gravity", &ParticleEmitter::m_gravity);
    t.Field("m_colors", &ParticleEmitter::m_colors);
    t.Field("m_roundness", &ParticleEmitter::m_roundness);
    t.Field("m_maxParticles", &ParticleEmitter::m_maxParticles);
}

}  // namespace engine
