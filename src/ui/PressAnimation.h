// What a pressed button and a pressed toggle share: shifted left by newOffsetX and scaled
// by newScale while the finger is on the control, put back exactly on release.
// Immediate, no tween. ButtonAnimation and ToggleButtonAnimation hook it to their control.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"

class PressAnimation : public Component {
public:
    float newScale = 1.0f;    // factor while pressed
    float newOffsetX = 0.0f;  // leftward shift while pressed, local units

protected:
    // For as long as this component lives.
    void Follow(Event<>& down, Event<>& up);
    void OnPress();
    void OnRelease();

private:
    Vector3 _originalPosition{0.0f};
    Vector3 _originalScale{1.0f};
    // A release without a saved press (the control was disabled mid-press, say) must not
    // "restore" a pose that was never saved.
    bool _pressed = false;
};
