// Haptic feedback for the game's moments, through the platform haptics, when the
// player's vibration setting ("IsVibrationOn", on by default) allows it.
#pragma once

#include "platform/Component.h"

class VibrationManager : public Component {
public:
    static constexpr const char* KEY = "IsVibrationOn";

    void Awake() override;
    void Vibrate();
    void VibrateOnClick() { Vibrate(); }
    void VibrateOnBlockHit() { Vibrate(); }
    void VibrateOnGameOver() { Vibrate(); }
    void OnToggleChanged(bool isToggleOn);

private:
    bool _isVibrationOn = true;
};
