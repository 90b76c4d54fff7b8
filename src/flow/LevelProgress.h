// The level progress bar (tag "LevelProgress"). For now it answers whether a level-up
// is under way, which the head controller asks before it takes a tap; the bar itself
// and the level-up come with the levels.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

class LevelProgress : public Component {
public:
    Event<> onNextLevel;  // a new level begins

    bool IsOnLevelUpProcess() const { return _isOnLevelUpProcess; }

private:
    bool _isOnLevelUpProcess = false;
};
