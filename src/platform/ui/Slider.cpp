// A horizontal 0..1 control set by press and drag.
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/ui/RectTransform.h"

void Slider::SetValue(float value, bool notify) {
    value = std::clamp(value, 0.0f, 1.0f);
    // Compared after clamping, so a drag held beyond the right end (1.3 becomes 1) does not notify
    // again.
    if (value == _value) return;
    // Stored before the event, so a listener that calls value() reads the new number.
    _value = value;
    if (notify) onValueChanged.Invoke(_value);
}

void Slider::OnPointerDown(Vector2 screenPoint) { SetFromScreen(screenPoint); }
void Slider::OnDrag(Vector2 screenPoint) { SetFromScreen(screenPoint); }

void Slider::SetFromScreen(Vector2 screenPoint) {
    const RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (!rt || !IsInteractable()) return;
    const UiRect r = rt->screenRect();
    // Guards the division below.
    if (r.width <= 0.0f) return;
    SetValue((screenPoint.x - r.x) / r.width);
}
