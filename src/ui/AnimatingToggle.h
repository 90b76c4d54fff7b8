// A toggle that reports presses and releases, so that ToggleButtonAnimation can press it
// in: onPointerDown after the toggle's own press handling, onPointerUp before its own
// release handling (which flips the value on a click).
#pragma once

#include "platform/Event.h"
#include "platform/ui/Toggle.h"

class AnimatingToggle : public Toggle {
public:
    // Room for its press animation, as Button makes.
    AnimatingToggle() {
        onPointerDown.Reserve(1);
        onPointerUp.Reserve(1);
    }

    Event<> onPointerDown;
    Event<> onPointerUp;

    void OnPointerDown(Vector2 screenPoint) override;
    void OnPointerUp(Vector2 screenPoint, bool inside) override;
};
