/*
 * Shows and hides the social login dialog and passes its login click on to FacebookManager,
 * reporting the showing and the click to the statistics.
 */
#include "online/FBLoginPopup.h"

#include "online/FacebookManager.h"
#include "online/LeaderBoardModel.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ui/Label.h"

void FBLoginPopup::Show(const std::string& text) {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_FB_DIALOG_SHOW);
    // The text is set before the object is activated; without a label the dialog still opens.
    if (Label* label = ratingText.Get()) label->SetText(text);
    gameObject().SetActive(true);
}

void FBLoginPopup::Hide() {
    gameObject().SetActive(false);
    // Closing the dialog also resets the leaderboard's top-ten flag.
    LeaderBoardModel::Instance().SetIsTopTenPlayer(false);
}

void FBLoginPopup::CallFBLogin() {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_FB_DIALOG_LOGIN_CLICK);
    if (FacebookManager* facebook = FacebookManager::THIS) {
        facebook->CallFBLogin();
    } else {
        Log::Error("FBLoginPopup: no social login in this scene");
    }
}
