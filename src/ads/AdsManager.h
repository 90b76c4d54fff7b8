// The game's one entry to advertising. For now the least of it: no ad network is
// attached, so no rewarded video is ever available and asking to show one reports a
// video closed without reward. The network adapter and interstitials come later.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

class AdsManager : public Component {
public:
    // Raised once after a rewarded video closes: true when the reward was earned.
    Event<bool> RewardedVideoFinishedEvent;
    // The adapter's notification that a rewarded video has loaded.
    Event<> RewardedVideoLoadedEvent;

    // Whether a rewarded video is loaded (a real adapter starts loading one when none is).
    virtual bool IsAnyRewardedVideoAvailable();
    virtual void ShowRewardedVideo();
};
