// The game's one entry to advertising: starts the adapter at creation, offers an
// interstitial 0.5 s (game time) after every game over as the pacing rule allows, and
// passes each rewarded video's outcome on to the screen that asked for it (the second
// chance, later skins by video).
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class AdmobManager;
class GameState;

class AdsManager : public Component {
public:
    Ref<GameState> _gameState;       // set in the scene
    Ref<AdmobManager> _admobManager;  // found on this object at creation

    // Raised once after a shown rewarded video closes: true when the reward was earned.
    Event<bool> RewardedVideoFinishedEvent;
    // The adapter's notification that a rewarded video has loaded, on the main thread.
    Event<> RewardedVideoLoadedEvent;

    // Starts a load when none is loaded, then answers whether one is loaded now.
    virtual bool IsAnyRewardedVideoAvailable();
    // Without a loaded video: starts a load, shows nothing and raises no finish event.
    virtual void ShowRewardedVideo();
    // The delayed interstitial: 0.5 s of game time, then the adapter's paced show or a load.
    void ShowInterstitial();
    AdmobManager* admobManager() const;

    void Awake() override;
};
