/*
 * Switches the leaderboard screen on and off, through its group's show and hide where there is
 * one. Opening activates the screen before the group is shown; closing leaves the switching off to
 * the group.
 */
#include "online/LeaderBoardMenu.h"

#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "ui/UIElementGroup.h"

void LeaderBoardMenu::OpenLeaderBoard() {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_LEADERBOARD);
    GameObject* screen = leaderBoard.Get();
    if (!screen) return;
    screen->SetActive(true);
    if (UIElementGroup* group = _uiElementGroup.Get()) group->Show();
}

void LeaderBoardMenu::CloseLeaderBoard() {
    GameObject* screen = leaderBoard.Get();
    // Closing a screen that is already off does nothing.
    if (!screen || !screen->activeSelf()) return;
    // The group switches the screen off when its hide ends.
    if (UIElementGroup* group = _uiElementGroup.Get()) {
        group->Hide();
    } else {
        screen->SetActive(false);
    }
}
