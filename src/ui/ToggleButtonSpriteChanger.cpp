#include "ui/ToggleButtonSpriteChanger.h"

#include "platform/GameObject.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiImage.h"

void ToggleButtonSpriteChanger::Start() {
    if (!toggleButton) toggleButton = gameObject().GetComponent<Toggle>();
    Toggle* toggle = toggleButton.Get();
    if (!toggle) return;
    _changeHandle = toggle->onValueChanged.Subscribe([this](bool isOn) { Apply(isOn); });
    Apply(toggle->isOn());
}

void ToggleButtonSpriteChanger::OnDestroy() {
    if (Toggle* toggle = toggleButton.Get()) toggle->onValueChanged.Unsubscribe(_changeHandle);
}

void ToggleButtonSpriteChanger::Apply(bool isOn) {
    if (UiImage* image = target.Get()) image->sprite = isOn ? onState : offState;
}
