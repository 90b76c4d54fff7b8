// Presses a button in while the finger is on it (see PressAnimation).
#pragma once

#include "platform/Object.h"
#include "ui/PressAnimation.h"

class AnimatingButton;

class ButtonAnimation : public PressAnimation {
public:
    Ref<AnimatingButton> skinsButton;  // scene; none: the one on this object

    void Awake() override;
};
