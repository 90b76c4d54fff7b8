// The ball a collectible bursts into when the head takes it (handed out by
// PlayerLiveCalculator's pool): when first active it fades its mesh renderer's own
// material out over `duration` and then goes back to its pool. Each use starts from the
// look the template built.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class MeshRenderer;
class Texture;

class CollectibleBusrt : public Component {
public:
    float duration = 0.5f;  // scene: seconds of the fade

    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    void DestroySelf();

    Ref<MeshRenderer> _renderer;
    Color _builtColor = Color::White();
    std::shared_ptr<Texture> _builtTexture;
};
