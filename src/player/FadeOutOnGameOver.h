// On an obstacle: when a death is announced, its colliders go off, its meshes fade out
// (the materials are shared, so obstacles sharing one fade together) and it deactivates;
// Reset() readies it for reuse.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class Collider2D;
class MeshRenderer;
class SpriteRenderer;

class FadeOutOnGameOver : public Component {
public:
    float fadeDuration = 0.5f;  // scene, seconds

    void Awake() override;
    void Start() override;
    void Reset();

private:
    void FadeOut();

    std::vector<Collider2D*> _colliders;  // of this object and its children, which it owns
    std::vector<MeshRenderer*> _meshes;
    std::vector<SpriteRenderer*> _sprites;
};
