// Simulated sparks: a fixed pool of camera-facing round particles that fly out of the
// object, slow down, shrink and fade. Play starts emitting (a burst and/or a rate for a
// duration), Stop ends emission and lets the live particles finish; a burst with no
// rate ends by itself. Simulated in Update on scaled time; drawn in the transparent
// pass. The pool is made on the first emission (or when maxParticles changed while
// none were alive) and never grows on its own.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/MathTypes.h"
#include "platform/Random.h"
#include "platform/render/Texture.h"

class ParticleSystem : public Renderer {
public:
    int maxParticles = 256;            // pool size, applied when Play or Emit finds no live particles
    Color startColor = Color::White();
    float startLifetime = 1.0f;        // seconds
    float startSpeed = 5.0f;           // world units per second
    float startSize = 0.3f;            // world units across
    float endSizeFactor = 0.2f;        // size at the end of its life, times startSize
    float drag = 2.0f;                 // per second: speed *= exp(-drag * dt)
    float gravity = 0.0f;              // world units per second squared along -y
    bool fadeOut = true;               // alpha falls to 0 over the life
    bool flat = true;                  // directions in the x-y plane (the track) only
    float emissionRate = 0.0f;         // particles per second while emitting
    float duration = 1.0f;             // seconds of rate emission per Play
    bool loop = false;                 // rate emission never ends until Stop
    int burstCount = 0;                // particles emitted at once by Play
    bool playOnAwake = false;          // plays in Start
    std::uint64_t randomSeed = 1;      // its own numbers, so the game's sequence is untouched; read on first emission
    std::shared_ptr<Texture> texture;  // null: the renderer's soft disc
    // Transparent things draw in ascending order, back to front within one order
    // (a shadow under its text, say); meshes count as 0.
    int sortingOrder = 0;

    void Play();
    void Stop();   // no more emission; live particles run out
    void Clear();  // removes every live particle at once
    // Emits count particles now (up to the free room in the pool), playing or not.
    void Emit(int count);
    bool isEmitting() const { return _emitting; }
    // Emitting, or particles still alive.
    bool isPlaying() const { return _emitting || _alive > 0; }
    int particleCount() const { return _alive; }

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age;
        float lifetime;
        float size;  // start size of this particle
    };
    // The live particles, in pool order: [0, particleCount()).
    const Particle* particles() const { return _pool.data(); }
    // Current size and colour of a live particle.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Spawn();
    void PreparePool();

    std::vector<Particle> _pool;
    Random _random;
    int _alive = 0;
    bool _emitting = false;
    bool _seeded = false;
    float _emitClock = 0.0f;   // seconds since Play
    float _emitCarry = 0.0f;   // fractional particles owed by the rate
};
