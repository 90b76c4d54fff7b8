#include "ui/VibrationManager.h"

#include "platform/Scene.h"
#include "platform/haptics/Haptics.h"

void VibrationManager::Awake() { _isVibrationOn = scene().settings().GetInt(KEY, 1) == 1; }

void VibrationManager::Vibrate() {
    if (_isVibrationOn) Haptics::Get().Vibrate();
}

void VibrationManager::OnToggleChanged(bool isToggleOn) {
    _isVibrationOn = isToggleOn;
    scene().settings().SetInt(KEY, isToggleOn ? 1 : 0);
}
