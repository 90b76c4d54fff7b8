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
    // inside: the release is over this control (a click). Also how a press is called
    // off (inside false) when a scroll view above takes the gesture over.
    virtual void OnPointerUp(Vector2 /*screenPoint*/, bool /*inside*/) {}
    // Controls that use the drag themselves (sliders, scroll views) keep it; from any
    // other, a drag past UiWorld::DRAG_THRESHOLD passes to the scroll view above.
    virtual bool usesDrag() const { return false; }
};
