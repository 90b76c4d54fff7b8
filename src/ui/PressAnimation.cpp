#include "ui/PressAnimation.h"

#include "platform/Transform.h"

void PressAnimation::Follow(Event<>& down, Event<>& up) {
    _downHandle = down.Subscribe([this] { OnPress(); });
    _upHandle = up.Subscribe([this] { OnRelease(); });
}

void PressAnimation::Unfollow(Event<>& down, Event<>& up) {
    down.Unsubscribe(_downHandle);
    up.Unsubscribe(_upHandle);
}

void PressAnimation::OnPress() {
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
