/*
 * Awake saves the glow's colour and OnEnable restores it, because the fade in Start ends at alpha
 * 0. Start launches fade, growth and turn together, all for the same fadeDuration.
 */
#include "track/ParticleBgAnimator.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/SpriteRenderer.h"

void ParticleBgAnimator::Awake() {
    _shadowSprite = gameObject().GetComponent<SpriteRenderer>();
    if (const SpriteRenderer* sprite = _shadowSprite.Get()) _builtColor = sprite->color;
}

void ParticleBgAnimator::OnEnable() {
    if (SpriteRenderer* sprite = _shadowSprite.Get()) sprite->color = _builtColor;
}

void ParticleBgAnimator::Start() {
    TweenManager& tweens = scene().tweens;
    if (SpriteRenderer* sprite = _shadowSprite.Get()) {
        // Both lambdas hold the bare sprite pointer, so the tween is linked to the sprite itself.
        tweens.DoAlpha([sprite] { return sprite->color; }, [sprite](Color c) { sprite->color = c; }, 0.0f, fadeDuration)
            .SetEase(Ease::InQuad)
            .SetLink(*sprite)
            .SetTarget(this);  // so a pool handing the explosion out again can end it
    }
    // Grows from the scale found at this moment: 2 becomes 2.4.
    tweens.DoScale(transform(), transform().localScale * 1.2f, fadeDuration);
    tweens.DoLocalRotate(transform(), Vector3(0.0f, 0.0f, rotateZAngle), fadeDuration);
}
