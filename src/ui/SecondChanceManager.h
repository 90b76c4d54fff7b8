// Judges every death announced by the game state: the only writer of GameOver. Until
// offers of a revive exist, every death goes straight to the game-over step.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameState;

class SecondChanceManager : public Component {
public:
    // The cause of the pending death, written by whoever requests game over just before:
    // true when the head left the camera's view, false when a block or obstacle killed it.
    static bool isPlayerOutsideCameraView;

    Ref<GameState> gameState;  // scene reference
    bool isSecondChancePopupShow = false;
    bool isLevelUp = false;  // a level-up happened in this run

    void Start() override;
    void OnDestroy() override;
    void OnRequestGameOver();
    // Sends "death_quit" or "death_hit", then sets GameOver.
    void GameOver();

private:
    EventHandle _requestHandle;
};
