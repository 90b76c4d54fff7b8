// Readies at scene load what the game would otherwise make the first time play needs it,
// so that no frame of play, game over or restart allocates: room for the settings keys
// written in play, the leaderboard upload's buffers, the boosters' storage and the
// device id. On the game manager; it has no part in play.
#pragma once

#include "platform/Component.h"

class PlayWarmUp : public Component {
public:
    void Awake() override;
};
