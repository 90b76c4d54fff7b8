// The level manager (object "LevelManager"). For now only the level-up announcement the
// power-ups end on; the level table and the scores come with the levels.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

class LevelManager : public Component {
public:
    Event<int> LevelUpEvent;  // the new level index
};
