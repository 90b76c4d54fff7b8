// The destruction wave along the block line (on the game manager). For now only its
// event: a hit block has been destroyed; the wave itself comes with the block line.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

class GameObject;

class StringWave : public Component {
public:
    Event<GameObject&> onBlockDestroy;  // once per hit block
};
