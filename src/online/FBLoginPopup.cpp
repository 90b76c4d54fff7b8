#include "online/FBLoginPopup.h"

#include "online/LeaderBoardModel.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/ui/Label.h"

void FBLoginPopup::Show(const std::string& text) {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_FB_DIALOG_SHOW);
    if (Label* label = ratingText.Get()) label->SetText(text);
    gameObject().SetActive(true);
}

void FBLoginPopup::Hide() {
    gameObject().SetActive(false);
    LeaderBoardModel::Instance().SetIsTopTenPlayer(false);
}
