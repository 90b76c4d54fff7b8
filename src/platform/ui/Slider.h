// A horizontal 0..1 control: a press or drag sets the value from where the pointer
// sits across the slider's rect; onValueChanged reports each change.
#pragma once

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

class Slider : public Selectable {
public:
    Event<float> onValueChanged;

    float value() const { return _value; }
    // Clamped to 0..1; raises onValueChanged only when the value changes and notify is set.
    void SetValue(float value, bool notify = true);

    void OnPointerDown(Vector2 screenPoint) override;
    void OnDrag(Vector2 screenPoint) override;
    bool usesDrag() const override { return true; }

private:
    void SetFromScreen(Vector2 screenPoint);
    float _value = 0.0f;
};
