/*
 * Runs a particle pool in which the live particles fill the front, [0, _alive), and the rest is
 * free room. Play and Update both emit through Emit, which prepares the pool and then calls Spawn
 * for each particle. Update emits before it moves anything, so new particles are already aged by
 * that frame's step.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

void ParticleSystem::Start() {
    if (playOnAwake) Play();
}

// Seeds once, so later plays continue the random sequence. Resizing waits until nothing is alive,
// because shrinking the pool could cut off live particles.
void ParticleSystem::PreparePool() {
    if (!_seeded) {
        _random.Seed(randomSeed);
        _seeded = true;
    }
    const auto size = static_cast<std::size_t>(std::max(0, maxParticles));
    if (_alive == 0 && _pool.size() != size) _pool.resize(size);
}

void ParticleSystem::OnEnable() { scene().render.Add(*this); }
void ParticleSystem::OnDisable() { scene().render.Remove(*this); }

// Restarts the emission clock but leaves particles from an earlier play alive.
void ParticleSystem::Play() {
    _emitting = emissionRate > 0.0f;
    _emitClock = 0.0f;
    _emitCarry = 0.0f;
    Emit(burstCount);
}

void ParticleSystem::Stop() { _emitting = false; }
void ParticleSystem::Clear() { _alive = 0; }

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    PreparePool();
    for (int i = 0; i < count && _alive < static_cast<int>(_pool.size()); ++i) Spawn();
}

void ParticleSystem::Spawn() {
    Vector3 dir;
    if (flat) {
        const float a = _random.Range(0.0f, 2.0f * math::PI);
        dir = {std::cos(a), std::sin(a), 0.0f};
    } else {
        // A uniform height z with a uniform angle spreads directions evenly over the sphere; r is
        // the radius of the circle at that height.
        const float z = _random.Range(-1.0f, 1.0f), a = _random.Range(0.0f, 2.0f * math::PI);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = {r * std::cos(a), r * std::sin(a), z};
    }
    Particle& p = _pool[static_cast<std::size_t>(_alive++)];
    p.position = transform().position();
    p.velocity = dir * startSpeed * _random.Range(0.35f, 1.0f);
    p.age = 0.0f;
    p.lifetime = std::max(0.01f, startLifetime * _random.Range(0.6f, 1.0f));
    p.size = startSize * _random.Range(0.6f, 1.0f);
}

void ParticleSystem::Update() {
    const float dt = scene().time.deltaTime;
    if (_emitting) {
        _emitClock += dt;
        // Carries the fraction over so that low rates still emit: 10 per second at dt = 0.25 gives
        // 2.5, so 2 now and 0.5 kept, then 3 next time. Particles that find the pool full are
        // dropped, not owed.
        _emitCarry += emissionRate * dt;
        const int n = static_cast<int>(_emitCarry);
        _emitCarry -= static_cast<float>(n);
        Emit(n);
        if (!loop && _emitClock >= duration) _emitting = false;
    }
    // The exponential makes the slowdown independent of frame rate: two half steps damp as much as
    // one whole step.
    const float damp = std::exp(-drag * dt);
    for (int i = 0; i < _alive;) {
        Particle& p = _pool[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // i stays put, because the particle swapped in has not been updated yet.
            p = _pool[static_cast<std::size_t>(--_alive)];  // swap the last one in
            continue;
        }
        p.velocity *= damp;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
}

float ParticleSystem::SizeOf(const Particle& p) const {
    // With endSizeFactor 0.2, a particle halfway through its life has 0.6 of its size. Spawn keeps
    // lifetime at 0.01 or more, so the division holds.
    return p.size * math::LerpUnclamped(1.0f, endSizeFactor, p.age / p.lifetime);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    Color c = startColor;
    if (fadeOut) {
        const float t = 1.0f - p.age / p.lifetime;
        // Halfway through, t = 0.5 leaves 0.75 of the alpha.
        c.a *= t * (2.0f - t);  // holds up, then falls off at the end
    }
    return c;
}
