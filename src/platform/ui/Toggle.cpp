// An on/off control flipped by a click.
#include "platform/ui/Toggle.h"

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == _isOn) return;
    _isOn = on;
    if (notify) onValueChanged.Invoke(_isOn);
}

void Toggle::OnPointerUp(Vector2 /*screenPoint*/, bool inside) {
    if (inside && IsInteractable()) SetIsOn(!_isOn);
}
