// The start screen over the parked head. For now a plain overlay: a full-screen tap
// area with a prompt; its press (or the A key) is bound in the scene to the head
// controller's first touch. The menu and the scores come with the screens.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class Button;

class RestartPopup : public Component {
public:
    Ref<Button> tapArea;  // scene
    Event<> onTap;        // the start tap, by pointer or key

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Show();
    void Hide();

private:
    EventHandle _clickHandle;
};
