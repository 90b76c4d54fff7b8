// Haptic feedback for the game's moments, through the platform haptics' default
// vibration, and the vibration on/off setting ("IsVibrationOn", on by default) shown by
// the menu's vibration toggle. The toggle is the live setting; the store is read once,
// on the first frame, and written on every change.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class Toggle;

class VibrationManager : public Component {
public:
    static constexpr const char* KEY = "IsVibrationOn";

    Ref<Toggle> vibrationToggleButton;  // may be none: the setting is then kept here

    void Start() override;

    void Vibrate();
    void VibrateOnClick() { Vibrate(); }
    void VibrateOnBlockHit() { Vibrate(); }
    void VibrateOnGameOver() { Vibrate(); }
    // Sends the statistics event, stores the setting and vibrates once if it is now on.
    void OnToggleChanged(bool isToggleOn);

private:
    bool _isVibrationOn = true;  // stands in for the toggle when the scene has none
};
