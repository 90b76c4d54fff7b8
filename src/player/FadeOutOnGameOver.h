// On an obstacle: when a death is announced, its colliders go off, its meshes fade out
// (the materials are shared, so obstacles sharing one fade together) and it deactivates;
// Reset() readies it for reuse.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameState;

class FadeOutOnGameOver : public Component {
public:
    float fadeDuration = 0.5f;  // scene, seconds

    void Start() override;
    void OnDestroy() override;
    void Reset();

private:
    void FadeOut();

    Ref<GameState> _gameState;
    EventHandle _requestHandle;
};
