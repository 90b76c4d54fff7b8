#include "progression/GuideManager.h"

#include "platform/Scene.h"

GuideManager* GuideManager::instance = nullptr;

void GuideManager::Awake() { instance = this; }

void GuideManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void GuideManager::ShowBlockGuide(bool show) { IsBlockGuideShow = show; }
void GuideManager::ShowWarningText(bool show) { IsRedLineGuideShow = show; }
void GuideManager::ShowEatBallText(bool show) { IsEatGuideShow = show; }
void GuideManager::OnCollectibleHit(CollectibleBusrt* /*burst*/) {}
void GuideManager::OnShowWarning(GameObject& /*warning*/) {}
void GuideManager::OnBlockHit(GameObject& /*block*/, bool /*isLeft*/) {}

bool GuideManager::IsCameraOutViewGuideFinish() const {
    return scene().settings().GetInt(CAMERA_OUT_VIEW_GUIDE_KEY, 0) == 1;
}
