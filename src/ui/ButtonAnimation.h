// Presses a button in while the finger is on it: shifts it left by newOffsetX and scales
// it by newScale, then puts it back exactly on release. Immediate, no tween.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class AnimatingButton;

class ButtonAnimation : public Component {
public:
    Ref<AnimatingButton> skinsButton;  // scene; none: the one on this object
    float newScale = 1.0f;             // factor while pressed
    float newOffsetX = 0.0f;           // leftward shift while pressed, local units

    void Awake() override;
    void OnDestroy() override;

private:
    void OnPress();
    void OnRelease();

    Vector3 _originalPosition{0.0f};
    Vector3 _originalScale{1.0f};
    // A release without a saved press (the control was disabled mid-press, say) must not
    // "restore" a pose that was never saved.
    bool _pressed = false;
    EventHandle _downHandle, _upHandle;
};
