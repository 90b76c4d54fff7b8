/*
 * Runs an endless grow-and-shrink tween on the object's scale, held in one handle so that a
 * restart first kills the previous pulse.
 */
#include "progression/SkinSelectorAnimation.h"

#include "platform/Easing.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/TweenManager.h"

// Animate returns to this scale, so a pulse started before this runs would shrink to the initial
// value of 1 instead.
void SkinSelectorAnimation::Start() { defaultScale = transform().localScale; }

void SkinSelectorAnimation::Animate() {
    // A second open without a close would leave the first pulse running for good.
    StopAnimating();
    TweenManager& tweens = scene().tweens;
    // Each half lasts duration, so 0.3 makes a full cycle of 0.6 seconds.
    sequence = tweens.CreateSequence()
                   .Append(tweens.DoScale(transform(), scale, duration).SetEase(Ease::InQuad))
                   .Append(tweens.DoScale(transform(), defaultScale, duration).SetEase(Ease::OutQuad))
                   .SetLoops(-1, LoopType::Restart)
                   .SetUpdate(true)
                   .SetLink(*this);
}

void SkinSelectorAnimation::StopAnimating() {
    sequence.Kill(false);
    sequence = TweenSequence();
}
