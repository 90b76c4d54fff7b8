// Remembers the player's answer to the store's rating prompt ("ShowRateUs"): once rated
// or declined it is not asked again. On every few level-ups it listens for that answer.
// Beside RateUsComponent on the menu; the level manager tells it of level-ups.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "ui/IPlatformInterface.h"

class LevelManager;
class RateUsComponent;

class RateUsManager : public Component {
public:
    static constexpr const char* KEY_SHOW_RATE_US = "ShowRateUs";

    int levelUpCountToShowRate = 7;
    Ref<LevelManager> levelManager;        // scene
    Ref<RateUsComponent> _rateUsComponent;  // scene

    void ShowRatePopup();
    void OnRateUsCallback(RateInfo state);
    // "ShowRateUs" is 1 (the default).
    bool IsRateUsWanted() const;

    void Start() override;

private:
    void OnLevelUp(int levelIndex);
};
