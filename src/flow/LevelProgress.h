// The level progress bar (tag "LevelProgress"). For now it answers whether a level-up
// is under way (the head controller asks before it takes a tap), keeps where the
// best-score flag stands and names the level shown; drawing the bar and running the
// level-up come with the screens.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

class LevelProgress : public Component {
public:
    Event<> onNextLevel;  // a new level begins

    bool IsOnLevelUpProcess() const { return _isOnLevelUpProcess; }

    // The best-score flag at fraction of the level's target; hidden until drawn.
    void DrawFlagInProgress(float fraction) {
        _flagFraction = fraction;
        _isFlagShown = true;
    }
    void HideFlag() { _isFlagShown = false; }
    bool isFlagShown() const { return _isFlagShown; }
    float flagFraction() const { return _flagFraction; }
    // Sets the bar to the level's progress at once (the bar comes with the screens).
    void ResetScore() {}
    // The stored level index + 1.
    int GetLevelIndexToShow() const;

private:
    bool _isOnLevelUpProcess = false;
    bool _isFlagShown = false;
    float _flagFraction = 0.0f;
};
