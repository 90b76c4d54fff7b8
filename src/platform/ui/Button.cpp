// A pressable control raising press, release and click events.
#include "platform/ui/Button.h"

void Button::OnPointerDown(Vector2 /*screenPoint*/) {
    _pressed = true;
    onPointerDown.Invoke();
}

void Button::OnPointerUp(Vector2 /*screenPoint*/, bool inside) {
    _pressed = false;
    onPointerUp.Invoke();
    if (inside && IsInteractable()) onClick.Invoke();
}
