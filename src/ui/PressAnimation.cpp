/*
 * Saves the local position and scale on press and writes them back on release, with _pressed
 * pairing the two.
 */
#include "ui/PressAnimation.h"

#include "platform/Transform.h"

void PressAnimation::Follow(Event<>& down, Event<>& up) {
    Listen(down, [this] { OnPress(); });
    Listen(up, [this] { OnRelease(); });
}

void PressAnimation::OnPress() {
    // A second press would save the already shifted pose as the original.
    if (_pressed) return;
    Transform& t = transform();
    _originalPosition = t.localPosition;
    _originalScale = t.localScale;
    _pressed = true;
    t.localPosition.x -= newOffsetX;
    t.localScale *= newScale;
}

void PressAnimation::OnRelease() {
    if (!_pressed) return;
    _pressed = false;
    transform().localPosition = _originalPosition;
    transform().localScale = _originalScale;
}
