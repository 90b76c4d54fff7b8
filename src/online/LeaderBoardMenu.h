// Opens and closes the leaderboard screen: the start screen's TOP button calls
// OpenLeaderBoard, the screen's close control and back key CloseLeaderBoard. The list
// itself is LeaderBoardScroller's, on the screen.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class GameObject;
class UIElementGroup;

class LeaderBoardMenu : public Component {
public:
    Ref<GameObject> leaderBoard;  // the screen; inactive while closed
    Ref<UIElementGroup> _uiElementGroup;  // the screen's show and hide; none: at once

    // Sends "main_func_env" / "click_leaderboard", then shows the screen.
    void OpenLeaderBoard();
    void CloseLeaderBoard();
};
