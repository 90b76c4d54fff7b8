/*
 * Compares the head's height with the marker's in each frame of a run and switches the marker only
 * when the answer changes. Show and Hide keep _isWarningShown, so repeated calls do nothing more,
 * and game over hides the marker whatever the last comparison said.
 */
#include "player/PlayerNearToLoseWarning.h"

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "progression/GuideManager.h"

void PlayerNearToLoseWarning::Start() {
    if (GameState* state = gameState.Get()) {
        Listen(state->OnGameOverEvent, &PlayerNearToLoseWarning::OnGameOver);
    } else {
        Log::Error("PlayerNearToLoseWarning on '%s': no game state set; the warning stays off", gameObject().name.c_str());
    }
}

void PlayerNearToLoseWarning::Update() {
    const GameState* state = gameState.Get();
    if (!state || !state->IsInGame()) return;
    const GameObject* head = player.Get();
    const GameObject* view = warningView.Get();
    if (!head || !view) return;

    // The marker's height is read even while it is inactive. With the marker at 11, a head at 10
    // is near with an offset of 0, but not with an offset of 2.
    const bool near = head->transform().position().y + offsetY < view->transform().position().y;
    if (near != _wasPlayerLoosing) {
        if (near) {
            Show();
        } else {
            Hide();
        }
    }
    _wasPlayerLoosing = near;
}

void PlayerNearToLoseWarning::OnGameOver() { Hide(); }

void PlayerNearToLoseWarning::Show() {
    GameObject* view = warningView.Get();
    if (!_isWarningShown && view) {
        view->SetActive(true);
        GuideManager* guide = GuideManager::instance;
        // The guide hears of the warning only until its own camera-view hint is finished.
        if (guide && !guide->IsCameraOutViewGuideFinish()) guide->OnShowWarning(*view);
    }
    _isWarningShown = true;
}

void PlayerNearToLoseWarning::Hide() {
    if (!_isWarningShown) return;
    if (GameObject* view = warningView.Get()) view->SetActive(false);
    _isWarningShown = false;
}
