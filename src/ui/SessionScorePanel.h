// The in-play score: shown when a game starts, counting up over 0.5 s of game time to
// the run's score at every change, with an icon while the run holds the best score;
// hidden at game over.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameObject;
class GameState;
class Label;
class SessionScoreManager;
class UIElementGroup;

class SessionScorePanel : public Component {
public:
    static constexpr float COUNT_DURATION = 0.5f;  // game time

    // Scene references; any may be none.
    Ref<UIElementGroup> _uiElementGroup;
    Ref<SessionScoreManager> _sessionScoreManager;
    Ref<GameObject> _regularScoreIcon;
    Ref<GameState> _gameState;
    Ref<Label> _scoreText;

    void Start() override;
    void OnDestroy() override;

    void OnGameStart();
    void OnGameOver();
    void OnScoreUpdated();
};
