// A pressable control: raises onPointerDown on the press, onPointerUp on the release
// and onClick when the release is still over it. Game UI subscribes to the events.
#pragma once

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

class Button : public Selectable {
public:
    // Room for the press animation that follows a button, which subscribes when the
    // button's screen first shows, in play.
    Button() {
        onPointerDown.Reserve(1);
        onPointerUp.Reserve(1);
    }

    Event<> onClick;
    Event<> onPointerDown;
    Event<> onPointerUp;

    bool isPressed() const { return _pressed; }

    void OnPointerDown(Vector2 screenPoint) override;
    void OnPointerUp(Vector2 screenPoint, bool inside) override;
    void OnDisable() override { _pressed = false; }

private:
    bool _pressed = false;
};
