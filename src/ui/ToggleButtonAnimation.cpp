/*
 * Takes the assigned toggle, or else the one on this object, and passes its pointer events to
 * Follow.
 */
#include "ui/ToggleButtonAnimation.h"

#include "platform/GameObject.h"
#include "ui/AnimatingToggle.h"

void ToggleButtonAnimation::Awake() {
    if (!toggleButton) toggleButton = gameObject().GetComponent<AnimatingToggle>();
    if (AnimatingToggle* c = toggleButton.Get()) Follow(c->onPointerDown, c->onPointerUp);
}
