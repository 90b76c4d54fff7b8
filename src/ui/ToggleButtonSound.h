// The click of a toggle (sound, vibration): plays the button click at the end of the
// frame in which the value changed, except for the first change after start-up, which is
// SoundManager setting the stored state. The sound toggle also reports its clicks to the
// statistics server.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Sequence.h"

class SoundManager;
class Toggle;

class ToggleButtonSound : public Component {
public:
    static constexpr const char* SOUND_BUTTON_NAME = "SoundButton";

    Ref<SoundManager> soundManager;  // scene; none: no click
    Ref<Toggle> toggleButton;        // scene; none: the one on this object

    void Start() override;

private:
    void OnValueChanged(bool isOn);
    Sequence PlayClickAtEndOfFrame();
    void PlayClick();

    bool _isFistChange = false;
};
