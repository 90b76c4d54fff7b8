// The flat glow behind a block explosion: on its first frame it fades out while it
// grows a little and turns toward the side the block was pushed to. On the "Bg" child
// of the explosion templates; BlockParticleManager sets the turn before it starts. A
// pooled explosion's glow comes back with the colour it was built with.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class SpriteRenderer;

class ParticleBgAnimator : public Component {
public:
    float rotateZAngle = 10.0f;  // degrees
    float fadeDuration = 0.5f;   // scene, seconds

    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    Ref<SpriteRenderer> _shadowSprite;
    Color _builtColor = Color::White();  // the glow as the template made it
};
