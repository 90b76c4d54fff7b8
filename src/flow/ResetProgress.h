// Wipes every stored value (level, best scores, challenge counters, switches) and puts
// the level manager back on the first level. The handler of a reset control the scene
// may offer.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class LevelManager;

class ResetProgress : public Component {
public:
    Ref<LevelManager> levelManager;  // scene; none: only the store is wiped

    void ResetGameProgress();
};
