// A scene loaded like a busy game frame, shared by the frame benchmark and the
// steady-state allocation test: components that update, running tweens, waiting
// sequences and trigger colliders in motion that keep beginning and ending contacts.
#pragma once

#include <cmath>
#include <vector>

#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/Scene.h"

namespace runtime_load {

struct Sizes {
    int components = 100;
    int tweens = 500;
    int sequences = 20;
    int colliders = 60;
};

// Does a little arithmetic every frame, like a typical game component.
class Worker : public Component {
public:
    float phase = 0.0f;
    float value = 0.0f;
    void Update() override {
        phase += scene().time.deltaTime;
        value = std::sin(phase) * 0.5f + value * 0.5f;
    }
};

// Circles through the track so that its collider meets the others over and over.
class Orbiter : public Component {
public:
    float angle = 0.0f;
    float radius = 3.0f;
    float speed = 1.0f;
    int contacts = 0;  // touching now
    int enters = 0;    // contacts begun in all
    void Update() override {
        angle += speed * scene().time.deltaTime;
        transform().localPosition = Vector3(std::cos(angle) * radius, std::sin(angle) * radius, 0.0f);
    }
    void OnTriggerEnter2D(Collider2D&) override {
        ++contacts;
        ++enters;
    }
    void OnTriggerExit2D(Collider2D&) override { --contacts; }
};

// Owns sequences that wait a frame, then a little scaled time, for ever.
class Pacer : public Component {
public:
    int beats = 0;
    Sequence Beat(float seconds) {
        for (;;) {
            co_await WaitForNextFrame();
            co_await WaitForSeconds(seconds);
            ++beats;
        }
    }
};

struct Load {
    float floats[512] = {};
    std::vector<Orbiter*> orbiters;

    int Enters() const {
        int n = 0;
        for (const Orbiter* o : orbiters) n += o->enters;
        return n;
    }
};

inline void Build(Scene& scene, const Sizes& sizes, Load& load) {
    scene.tweens.SetCapacity(sizes.tweens + 16, 50);
    int made = 0;
    for (int i = 0; i < sizes.colliders; ++i, ++made) {
        GameObject& o = scene.CreateGameObject("Orbiter");
        o.tag = (i % 2) ? "Block" : "Collectible";
        auto& orbiter = o.AddComponent<Orbiter>();
        load.orbiters.push_back(&orbiter);
        orbiter.angle = static_cast<float>(i) * 0.37f;
        orbiter.radius = 1.0f + static_cast<float>(i % 7);
        orbiter.speed = (i % 3 == 0 ? -1.0f : 1.0f) * (0.5f + static_cast<float>(i % 5) * 0.3f);
        if (i % 2) {
            o.AddComponent<BoxCollider2D>().size = Vector2(0.8f, 0.8f);
        } else {
            o.AddComponent<CircleCollider2D>().radius = 0.4f;
        }
    }
    Pacer* pacer = nullptr;
    for (; made < sizes.components; ++made) {
        GameObject& o = scene.CreateGameObject("Worker");
        o.AddComponent<Worker>().phase = static_cast<float>(made);
        if (!pacer) pacer = &o.AddComponent<Pacer>();
    }
    scene.Load();
    if (!pacer) pacer = &scene.CreateGameObject("Pacer").AddComponent<Pacer>();
    for (int i = 0; i < sizes.sequences; ++i) pacer->StartSequence(pacer->Beat(0.01f * static_cast<float>(i % 5)));
    for (int i = 0; i < sizes.tweens; ++i) {
        float* f = &load.floats[i % 512];
        scene.tweens.DoFloat([f] { return *f; }, [f](float v) { *f = v; }, 10.0f, 0.5f + 0.01f * static_cast<float>(i % 50))
            .SetLoops(-1, i % 2 ? LoopType::Yoyo : LoopType::Restart);
    }
}

}  // namespace runtime_load
