// A button whose press and release other components animate (ButtonAnimation, the skin
// shop's buttons). Button already raises onPointerDown after its own press handling and
// onPointerUp before its click, the order the press animation relies on, so this type
// only names the role in the scene.
#pragma once

#include "platform/ui/Button.h"

class AnimatingButton : public Button {};
