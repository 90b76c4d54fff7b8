#include "ui/ToggleButtonAnimation.h"

#include "platform/GameObject.h"
#include "ui/AnimatingToggle.h"

void ToggleButtonAnimation::Awake() {
    if (!toggleButton) toggleButton = gameObject().GetComponent<AnimatingToggle>();
    AnimatingToggle* toggle = toggleButton.Get();
    if (!toggle) return;
    _downHandle = toggle->onPointerDown.Subscribe([this] { OnPress(); });
    _upHandle = toggle->onPointerUp.Subscribe([this] { OnRelease(); });
}

void ToggleButtonAnimation::OnDestroy() {
    if (AnimatingToggle* toggle = toggleButton.Get()) {
        toggle->onPointerDown.Unsubscribe(_downHandle);
        toggle->onPointerUp.Unsubscribe(_upHandle);
    }
}

void ToggleButtonAnimation::OnPress() {
    if (_pressed) return;
    Transform& t = transform();
    _originalPosition = t.localPosition;
    _originalScale = t.localScale;
    _pressed = true;
    t.localPosition.x -= newOffsetX;
    t.localScale *= newScale;
}

void ToggleButtonAnimation::OnRelease() {
    if (!_pressed) return;
    _pressed = false;
    transform().localPosition = _originalPosition;
    transform().localScale = _originalScale;
}
