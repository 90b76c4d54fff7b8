// A key that clicks a button while the button is up and can be pressed: keyboard play
// reaches the screens' main controls (the tap key A continues from the game-over screen
// and the level-up popup, as a tap on them would).
#pragma once

#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Object.h"

class Button;

class KeyShortcut : public Component {
public:
    KeyCode key = KeyCode::A;
    Ref<Button> button;  // none: the button on this object

    // Read after every Update of the frame, so a key the head controller takes as a tap
    // in the same frame is not also a click on a screen that came up in that frame.
    void LateUpdate() override;
};
