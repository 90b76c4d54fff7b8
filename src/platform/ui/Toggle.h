// An on/off control (sound, vibration): a click flips isOn and raises onValueChanged.
#pragma once

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;

    bool isOn() const { return _isOn; }
    // Raises onValueChanged only when the value changes and notify is set.
    void SetIsOn(bool on, bool notify = true);

    void OnPointerUp(Vector2 screenPoint, bool inside) override;

private:
    bool _isOn = false;
};
