// The selection frame around the selected skin in the shop: pulses between its own scale
// and `scale` while the shop is open, on unscaled time (the shop pauses the game). The
// entries move it under their "SelectorPlaceholder"; SkinsPopup starts and stops it.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/TweenSequence.h"

class SkinSelectorAnimation : public Component {
public:
    Vector3 scale{1.1f};     // scene: the enlarged scale
    float duration = 0.3f;   // scene: seconds per half pulse, unscaled
    Vector3 defaultScale{1.0f};  // taken on its first frame
    TweenSequence sequence;  // the running pulse, or none

    void Start() override;
    void Animate();
    // Kills the pulse where it is, without completing it.
    void StopAnimating();
};
