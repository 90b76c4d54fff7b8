/*
 * Runs one clock, _elapsedTime, that counts only in play and only with a positive timeout. Update
 * shows the icon once the clock reaches _timeoutToShowWarning and asks for an obstacle
 * _warningDuration later, then starts over: with 3 s and 1 s, the icon comes at 3 s and the
 * request at 4 s. A lane switch restarts the clock and hides the icon.
 */
#include "track/ChangeLaneWarningManager.h"

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"

void ChangeLaneWarningManager::Start() {
    if (PlayerController* head = playerController.Get()) {
        Listen(head->PlayerTransitionStartedEvent, &ChangeLaneWarningManager::OnPlayerTransitionStarted);
    } else {
        Log::Error("ChangeLaneWarningManager: no head; lane warnings are off");
        SetEnabled(false);
    }
    if (!warningIcon) Log::Error("ChangeLaneWarningManager: no warning icon; obstacles are requested unannounced");
}

void ChangeLaneWarningManager::Update() {
    const GameState* state = gameState.Get();
    if (state && state->IsInGame() && _timeoutToShowWarning > 0.0f) {
        _elapsedTime += scene().time.deltaTime;
        CheckToShowWarning();
        CheckToRequestObstacle();
    } else if (_isWarningShown) {
        // Leaving play clears the clock only if the warning was up; a shorter stay keeps its time.
        _elapsedTime = 0.0f;
        HideWarning();
    }
}

void ChangeLaneWarningManager::CheckToShowWarning() {
    if (!_isWarningShown && _elapsedTime >= _timeoutToShowWarning) ShowWarningIcon();
}

void ChangeLaneWarningManager::CheckToRequestObstacle() {
    if (_elapsedTime < _timeoutToShowWarning + _warningDuration) return;
    RequestObstacle();
    _elapsedTime = 0.0f;
}

void ChangeLaneWarningManager::ShowWarningIcon() {
    // Set even without an icon, so the cycle runs on and this is not called again each frame.
    _isWarningShown = true;
    GameObject* icon = warningIcon.Get();
    if (!icon) return;
    const bool left = playerController && playerController->isLeft;
    icon->transform().localPosition.x = left ? leftPosition : rightPosition;
    icon->SetActive(true);
}

void ChangeLaneWarningManager::RequestObstacle() {
    if (!RequestObstacleEvent.HasListeners()) return;
    // The side is read afresh here, not remembered from the warning.
    RequestObstacleEvent.Invoke(playerController && playerController->isLeft);
    HideWarning();
}

void ChangeLaneWarningManager::HideWarning() {
    _isWarningShown = false;
    if (GameObject* icon = warningIcon.Get()) icon->SetActive(false);
}

void ChangeLaneWarningManager::OnPlayerTransitionStarted() {
    ResetTimeout();
    HideWarning();
}
