// The ball a collectible bursts into when the head takes it (made by PlayerLiveCalculator
// per use): when first active it fades its mesh renderer's own material out over
// `duration` and then destroys its object.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class MeshRenderer;

class CollectibleBusrt : public Component {
public:
    float duration = 0.5f;  // scene: seconds of the fade

    void Start() override;

private:
    void DestroySelf();

    Ref<MeshRenderer> _renderer;
};
