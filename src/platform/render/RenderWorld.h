// The scene's list of what is drawn, owned by the Scene as `render`. Cameras and
// renderers join it in OnEnable and leave in OnDisable, so a frame renderer walks only
// live, enabled things; it also holds the scene light and the debug lines. Pointers are
// not owned and are valid while listed.
#pragma once

#include <vector>

#include "platform/MathTypes.h"
#include "platform/render/DebugLines.h"

class Camera;
class MeshRenderer;
class SpriteRenderer;
class TextMesh;
class ParticleSystem;

class RenderWorld {
public:
    RenderWorld();

    // Direction the key light travels (normalised when used), and the share of the
    // colour an unlit side keeps.
    // The default comes from behind the camera's left shoulder and down onto the track,
    // so the tops (-z), the camera-facing sides (-y) and the left sides read apart.
    Vector3 lightDirection{-0.3f, 0.45f, 0.85f};
    float ambient = 0.45f;

    void Add(Camera& c) { AddTo(_cameras, &c); }
    void Remove(Camera& c) { RemoveFrom(_cameras, &c); }
    void Add(MeshRenderer& r) { AddTo(_meshes, &r); }
    void Remove(MeshRenderer& r) { RemoveFrom(_meshes, &r); }
    void Add(SpriteRenderer& r) { AddTo(_sprites, &r); }
    void Remove(SpriteRenderer& r) { RemoveFrom(_sprites, &r); }
    void Add(TextMesh& r) { AddTo(_texts, &r); }
    void Remove(TextMesh& r) { RemoveFrom(_texts, &r); }
    void Add(ParticleSystem& r) { AddTo(_particles, &r); }
    void Remove(ParticleSystem& r) { RemoveFrom(_particles, &r); }

    // In the order they joined.
    const std::vector<Camera*>& cameras() const { return _cameras; }
    const std::vector<MeshRenderer*>& meshes() const { return _meshes; }
    const std::vector<SpriteRenderer*>& sprites() const { return _sprites; }
    const std::vector<TextMesh*>& texts() const { return _texts; }
    const std::vector<ParticleSystem*>& particles() const { return _particles; }

    DebugLines lines;

private:
    template <typename T>
    static void AddTo(std::vector<T*>& list, T* item) {
        for (T* t : list)
            if (t == item) return;
        list.push_back(item);
    }
    template <typename T>
    static void RemoveFrom(std::vector<T*>& list, T* item) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == item) {
                list.erase(it);  // keeps the join order, which breaks ties in sorting
                return;
            }
        }
    }

    std::vector<Camera*> _cameras;
    std::vector<MeshRenderer*> _meshes;
    std::vector<SpriteRenderer*> _sprites;
    std::vector<TextMesh*> _texts;
    std::vector<ParticleSystem*> _particles;
};
