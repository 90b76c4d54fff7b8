/*
 * Keeps the vibration setting in step between the store, the toggle and a cached flag. Start reads
 * the store into both, and later changes come in through OnToggleChanged, which writes the flag
 * and store.
 */
#include "ui/VibrationManager.h"

#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/Scene.h"
#include "platform/haptics/Haptics.h"
#include "platform/ui/Toggle.h"

void VibrationManager::Start() {
    _isVibrationOn = scene().settings().GetInt(KEY, 1) == 1;
    if (Toggle* toggle = vibrationToggleButton.Get()) {
        toggle->SetIsOn(_isVibrationOn);
        // After setting it, so start-up sends no statistics event and stores nothing.
        Listen(toggle->onValueChanged, &VibrationManager::OnToggleChanged);
    }
}

void VibrationManager::Vibrate() {
    const Toggle* toggle = vibrationToggleButton.Get();
    if (toggle ? toggle->isOn() : _isVibrationOn) Haptics::Get().Vibrate();
}

void VibrationManager::OnToggleChanged(bool isToggleOn) {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_VIRBRATE,
                                       {isToggleOn ? "True" : "False"});
    _isVibrationOn = isToggleOn;
    scene().settings().SetInt(KEY, isToggleOn ? 1 : 0);
    // Vibrate checks the setting itself, so switching off stays still; without a toggle it reads
    // the flag assigned above.
    Vibrate();
}
