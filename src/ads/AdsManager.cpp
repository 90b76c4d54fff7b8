#include "ads/AdsManager.h"

#include "platform/Log.h"
#include "platform/Scene.h"

bool AdsManager::IsAnyRewardedVideoAvailable() { return false; }

void AdsManager::ShowRewardedVideo() {
    Log::Info("AdsManager: no rewarded video to show; reported as closed without reward");
    // A real video closes later and its notification reaches the game through the
    // main-thread queue; answering on the next frame keeps callers off a re-entrant path.
    scene().dispatcher.Post([self = Ref<AdsManager>(this)] {
        if (AdsManager* ads = self.Get()) ads->RewardedVideoFinishedEvent.Invoke(false);
    });
}
