// Base of the UI controls: what UiWorld calls when a press lands on one. The press
// goes to the control under it; drag and release then go to the same control until
// the pointer lifts, wherever it is.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class Selectable : public Component {
public:
    bool interactable = true;

    // Own flag, enabled and active, and every CanvasGroup above allows it.
    bool IsInteractable() const;

    // Screen pixels, origin top-left.
    virtual void OnPointerDown(Vector2 /*screenPoint*/) {}
    virtual void OnDrag(Vector2 /*screenPoint*/) {}
    // inside: the release is over this control (a click).
    virtual void OnPointerUp(Vector2 /*screenPoint*/, bool /*inside*/) {}
};
