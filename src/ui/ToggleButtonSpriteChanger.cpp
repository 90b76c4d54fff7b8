/*
 * Keeps an image's sprite in step with a toggle by listening for its value changes.
 */
#include "ui/ToggleButtonSpriteChanger.h"

#include "platform/GameObject.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiImage.h"

void ToggleButtonSpriteChanger::Start() {
    if (!toggleButton) toggleButton = gameObject().GetComponent<Toggle>();
    Toggle* toggle = toggleButton.Get();
    if (!toggle) return;
    Listen(toggle->onValueChanged, [this](bool isOn) { Apply(isOn); });
    // The listener hears only later changes, so the state at start is applied directly.
    Apply(toggle->isOn());
}

void ToggleButtonSpriteChanger::Apply(bool isOn) {
    if (UiImage* image = target.Get()) image->sprite = isOn ? onState : offState;
}
