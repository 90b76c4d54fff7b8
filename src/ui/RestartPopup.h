// The start screen over the parked head: the best score with its icon and the menu.
// Its tap area (the whole screen under the menu) or the A key is bound in the scene to
// the head controller's first touch, which hides the screen.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class Button;
class GameObject;
class Label;
class SessionScoreManager;
class UIElementGroup;

class RestartPopup : public Component {
public:
    // Scene references; any may be none.
    Ref<SessionScoreManager> sessionScoreManager;
    Ref<Label> bestScore;
    Ref<GameObject> newBestScoreIcon, regularBestScoreIcon;
    Ref<UIElementGroup> uiElementGroup, menuButtonsGroup;
    Ref<Button> tapArea;
    Event<> onTap;  // the start tap, by pointer or key, while the screen is up

    void Start() override;
    void LateUpdate() override;
    // The best score and its icon, then both groups shown.
    void Show();
    void Hide();
    bool isShown() const { return _isShown; }

private:
    bool _isShown = false;
};
