// The game's one entry to advertising: starts the adapter (AdmobManager, on the same
// object) at creation, offers an interstitial 0.5 s of game time after every game over as
// the pacing rule allows, and passes each rewarded video's outcome and the adapter's
// "video loaded" on to the screens that offer videos (the second chance, later skins by
// video). Everything here runs on the main thread.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Sequence.h"

class AdmobManager;
class GameState;

class AdsManager : public Component {
public:
    static constexpr float INTERSTITIAL_DELAY = 0.5f;  // game time after the game over

    Ref<GameState> _gameState;       // set in the scene; none: no interstitials after game overs
    Ref<AdmobManager> _admobManager;  // found on this object at creation; none: no ads at all

    // Raised once after a shown rewarded video closes: true when the reward was earned.
    Event<bool> RewardedVideoFinishedEvent;
    // The adapter's notification that a rewarded video has loaded, on the main thread.
    Event<> RewardedVideoLoadedEvent;

    // Starts a load when none is loaded, then answers whether one is loaded now.
    bool IsAnyRewardedVideoAvailable();
    // Without a loaded video: starts a load, shows nothing and raises no finish event.
    void ShowRewardedVideo();
    // The delayed interstitial: 0.5 s of game time, then the adapter's paced show or a load.
    void ShowInterstitial();
    // The interstitial step itself: the paced show when one is loaded, else a new load.
    void TryToShowAdmobInterstitial();
    AdmobManager* admobManager() const;

    void Awake() override;

private:
    void OnGameOver();
    void OnRewardedVideoFinished(bool isSuccess);
    void OnRewardedVideoLoaded();
    Sequence ShowInterstitialAfterDelay();
};
