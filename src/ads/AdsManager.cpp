// TEMPORARY base for parallel work: replaced by the ad facade.
#include "ads/AdsManager.h"

bool AdsManager::IsAnyRewardedVideoAvailable() { return false; }
void AdsManager::ShowRewardedVideo() {}
void AdsManager::ShowInterstitial() {}
AdmobManager* AdsManager::admobManager() const { return nullptr; }
void AdsManager::Awake() {}
