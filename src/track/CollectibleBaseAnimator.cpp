#include "track/CollectibleBaseAnimator.h"

#include "platform/Easing.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

void CollectibleBaseAnimator::StartAnim() {
    // A second start must not take a mid-pulse scale for the rest scale.
    StopPulse();
    defaultScale = transform().localScale;
    _isAnimRequested = true;
    if (isActiveAndEnabled()) PlayPulse();
}

void CollectibleBaseAnimator::OnEnable() {
    if (_isAnimRequested) PlayPulse();
}

// A pool entry that is switched off holds no tweens; it starts again from rest.
void CollectibleBaseAnimator::OnDisable() { StopPulse(); }

void CollectibleBaseAnimator::PlayPulse() {
    if (_pulse.IsActive()) return;
    TweenManager& tweens = scene().tweens;
    Transform& t = transform();
    _pulse = tweens.CreateSequence()
                 .Append(tweens.DoScale(t, scale, duration).SetEase(Ease::InQuad))
                 .Append(tweens.DoScale(t, defaultScale, duration).SetEase(Ease::OutQuad))
                 .SetLoops(-1)
                 .SetLink(*this);
}

void CollectibleBaseAnimator::StopPulse() {
    if (!_pulse.IsActive()) return;
    _pulse.Kill();
    _pulse = {};
    transform().localScale = defaultScale;
}
