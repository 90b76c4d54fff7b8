// Punishes a snake that stays in one lane: after a set time without a lane switch it
// shows a warning icon on the snake's side, and if the snake still stays it asks the
// obstacle generator (the subscriber of RequestObstacleEvent) for an obstacle there.
// The timeouts are set per level through ObstacleGenerator.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameObject;
class GameState;
class PlayerController;

class ChangeLaneWarningManager : public Component {
public:
    static constexpr float leftPosition = -2.0f;  // local x of the icon on the left side
    static constexpr float rightPosition = 2.0f;

    Ref<GameState> gameState;              // scene
    Ref<GameObject> warningIcon;           // scene: hidden at rest
    Ref<PlayerController> playerController;  // scene: the head

    // Argument: the obstacle goes on the left side (the head's isLeft).
    Event<bool> RequestObstacleEvent;

    bool isWarningShown() const { return _isWarningShown; }

    void Start() override;
    void Update() override;

    void OnPlayerTransitionStarted();
    void ResetTimeout() { _elapsedTime = 0.0f; }
    void HideWarning();
    void ShowWarningIcon();
    void RequestObstacle();
    void CheckToShowWarning();
    void CheckToRequestObstacle();

private:
    friend class ObstacleGenerator;  // sets the two timeouts per level

    float _timeoutToShowWarning = 0.0f;  // seconds in one lane before the icon; <= 0: off
    float _warningDuration = 0.0f;       // seconds the icon shows before a request
    float _elapsedTime = 0.0f;           // seconds since the last lane switch
    bool _isWarningShown = false;
};
