// The pulse of a collectible's base: once started it grows to `scale` and shrinks back
// to the rest scale for ever. Started by CollectibleGenerator on every pool entry while
// the entry is switched off, so the pulse runs whenever the object is active and stops
// (back at rest) while it is not.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/TweenSequence.h"

class CollectibleBaseAnimator : public Component {
public:
    Vector3 scale{1.2f, 1.2f, 1.2f};  // scene: the pulse's peak (local scale)
    float duration = 0.5f;            // scene: seconds of each half of the pulse
    Vector3 defaultScale{1.0f, 1.0f, 1.0f};  // the rest scale, recorded by StartAnim

    // Records the current local scale as the rest scale and pulses from now on; callable
    // before the component has woken (the pulse then begins when the object is active).
    void StartAnim();
    bool IsAnimating() const { return _pulse.IsActive(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    void PlayPulse();
    void StopPulse();

    TweenSequence _pulse;
    bool _isAnimRequested = false;
};
