// The flat glow behind a block explosion: on its first frame it fades out while it
// grows a little and turns toward the side the block was pushed to. On the "Bg" child
// of the explosion templates; BlockParticleManager sets the turn before it starts.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class SpriteRenderer;

class ParticleBgAnimator : public Component {
public:
    float rotateZAngle = 10.0f;  // degrees
    float fadeDuration = 0.5f;   // scene, seconds

    void Awake() override;
    void Start() override;

private:
    Ref<SpriteRenderer> _shadowSprite;
};
