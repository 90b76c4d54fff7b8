/*
 * Ties level-ups to a persistent flag: while it is 1, certain levels hand the rate-us component a
 * callback for the answer. Rated or declined writes 0, which stops further registrations; remind
 * leaves the flag as it was.
 */
#include "ui/RateUsManager.h"

#include "flow/LevelManager.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "ui/RateUsComponent.h"

void RateUsManager::Start() {
    if (LevelManager* levels = levelManager.Get()) Listen(levels->LevelUpEvent, &RateUsManager::OnLevelUp);
}

bool RateUsManager::IsRateUsWanted() const { return scene().settings().GetInt(KEY_SHOW_RATE_US, 1) == 1; }

void RateUsManager::OnLevelUp(int levelIndex) {
    const int every = levelUpCountToShowRate - 1;
    // With the default 7 the step is 6, so levels 6, 12 and 18 pass. The step is tested before the
    // modulo because a setting of 1 would divide by zero.
    if (!IsRateUsWanted() || levelIndex == 0 || every <= 0 || levelIndex % every != 0) return;
    // Only the answer is listened for here; no prompt is put up in the middle of play.
    if (RateUsComponent* rate = _rateUsComponent.Get()) {
        rate->SetNativeDelegateResponseCallback([this](RateInfo state) { OnRateUsCallback(state); });
    }
}

void RateUsManager::ShowRatePopup() {
    if (RateUsComponent* rate = _rateUsComponent.Get()) rate->OpenAppRatingPage();
}

void RateUsManager::OnRateUsCallback(RateInfo state) {
    if (state == RateInfo::RATED || state == RateInfo::DECLINED) scene().settings().SetInt(KEY_SHOW_RATE_US, 0);
}
