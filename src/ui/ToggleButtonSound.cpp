#include "ui/ToggleButtonSound.h"

#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/ui/Toggle.h"
#include "ui/SoundManager.h"

void ToggleButtonSound::Start() {
    if (!toggleButton) toggleButton = gameObject().GetComponent<Toggle>();
    Toggle* toggle = toggleButton.Get();
    if (!toggle) return;
    _isFistChange = true;
    Listen(toggle->onValueChanged, [this](bool isOn) { OnValueChanged(isOn); });
}

void ToggleButtonSound::OnValueChanged(bool isOn) {
    Toggle* toggle = toggleButton.Get();
    if (toggle && toggle->gameObject().name == SOUND_BUTTON_NAME) {
        StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_SOUND,
                                           {isOn ? "True" : "False"});
    }
    if (_isFistChange) {
        _isFistChange = false;
        return;
    }
    // A sequence cannot wait on an inactive object; the click is then played at once.
    if (gameObject().activeInHierarchy()) {
        StartSequence(PlayClickAtEndOfFrame());
    } else {
        PlayClick();
    }
}

Sequence ToggleButtonSound::PlayClickAtEndOfFrame() {
    // After the frame, so the click follows SoundManager's mute handling of this change.
    co_await WaitForEndOfFrame{};
    PlayClick();
}

void ToggleButtonSound::PlayClick() {
    if (SoundManager* sound = soundManager.Get()) sound->PlayBtnClick();
}
