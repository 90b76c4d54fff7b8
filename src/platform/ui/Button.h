// A pressable control: raises onPointerDown on the press, onPointerUp on the release
// and onClick when the release is still over it. Game UI subscribes to the events.
#pragma once

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

class Button : public Selectable {
public:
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
