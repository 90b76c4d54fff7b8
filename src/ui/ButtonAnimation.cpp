#include "ui/ButtonAnimation.h"

#include "platform/GameObject.h"
#include "ui/AnimatingButton.h"

void ButtonAnimation::Awake() {
    if (!skinsButton) skinsButton = gameObject().GetComponent<AnimatingButton>();
    AnimatingButton* button = skinsButton.Get();
    if (!button) return;
    _downHandle = button->onPointerDown.Subscribe([this] { OnPress(); });
    _upHandle = button->onPointerUp.Subscribe([this] { OnRelease(); });
}

void ButtonAnimation::OnDestroy() {
    if (AnimatingButton* button = skinsButton.Get()) {
        button->onPointerDown.Unsubscribe(_downHandle);
        button->onPointerUp.Unsubscribe(_upHandle);
    }
}

void ButtonAnimation::OnPress() {
    if (_pressed) return;
    Transform& t = transform();
    _originalPosition = t.localPosition;
    _originalScale = t.localScale;
    _pressed = true;
    t.localPosition.x -= newOffsetX;
    t.localScale *= newScale;
}

void ButtonAnimation::OnRelease() {
    if (!_pressed) return;
    _pressed = false;
    transform().localPosition = _originalPosition;
    transform().localScale = _originalScale;
}
