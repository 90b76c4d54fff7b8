// Shows the warning marker while the head lags below it (the marker's y is the line),
// and hides it when the head comes back or the run ends.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameObject;
class GameState;

class PlayerNearToLoseWarning : public Component {
public:
    Ref<GameObject> player;       // scene: the head
    Ref<GameObject> warningView;  // scene: the marker
    Ref<GameState> gameState;     // scene
    float offsetY = 0.0f;         // scene, added to the head's y

    void Start() override;
    void Update() override;
    void OnGameOver();

    bool isWarningShown() const { return _isWarningShown; }

private:
    void Show();
    void Hide();

    bool _isWarningShown = false;
    bool _wasPlayerLoosing = false;
};
