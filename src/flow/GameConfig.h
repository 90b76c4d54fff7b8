// Per-scene build facts set in the scene: the distribution channel. The scene's one
// instance stores itself in THIS at creation; the statistics read `flavor` through it.
#pragma once

#include <string>

#include "platform/Component.h"

class GameConfig : public Component {
public:
    static GameConfig* THIS;

    std::string flavor;

    void Awake() override;
    void OnDestroy() override;
};
