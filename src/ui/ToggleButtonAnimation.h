// Presses a toggle in while the finger is on it (see PressAnimation).
#pragma once

#include "platform/Object.h"
#include "ui/PressAnimation.h"

class AnimatingToggle;

class ToggleButtonAnimation : public PressAnimation {
public:
    Ref<AnimatingToggle> toggleButton;  // scene; none: the one on this object

    void Awake() override;
};
