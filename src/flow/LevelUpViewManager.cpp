/*
 * Drives the finish line from three events. Reaching the target score shows the line ahead of the
 * camera holder, crossing it starts a short sequence that ends in the level manager's OnLevelUp,
 * and a game over hides it again. The sequence looks at the game state both before its effects and
 * after its wait, because the run can end in between.
 */
#include "flow/LevelUpViewManager.h"

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "player/PlayerLiveCalculator.h"
#include "ui/SoundManager.h"

void LevelUpViewManager::Start() {
    _gameState = gameObject().GetComponent<GameState>();
    // The search by name is a fallback; a holder set in the scene is kept.
    if (!_cameraHolder) {
        if (GameObject* holder = scene().Find("CameraHolder")) _cameraHolder = &holder->transform();
    }
    if (GameObject* line = _finishLine.Get()) {
        line->SetActive(false);
    } else {
        Log::Error("LevelUpViewManager: no finish line; a reached target never leads to a level-up");
    }
    if (!_cameraHolder) Log::Error("LevelUpViewManager: no camera holder; the finish line stays where it stands");

    // Each listener is wired on its own, so one absent reference is logged and the remaining
    // events still work.
    if (PlayerLiveCalculator* live = _playerLiveCalculator.Get()) {
        Listen(live->PlayerReachedFinishLineEvent, &LevelUpViewManager::OnPlayerReachedFinishLine);
    } else {
        Log::Error("LevelUpViewManager: no live count; crossing the finish line goes unnoticed");
    }
    if (LevelManager* levels = _levelManager.Get()) {
        Listen(levels->EnoughScoreToLevelUpEvent, &LevelUpViewManager::OnEnoughScoreToLevelUp);
    } else {
        Log::Error("LevelUpViewManager: no level manager; the finish line never shows");
    }
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameOverEvent, &LevelUpViewManager::OnGameOver);
    } else {
        Log::Error("LevelUpViewManager on '%s': no GameState on its object; no level-up is played",
                   gameObject().name.c_str());
    }
}

void LevelUpViewManager::OnEnoughScoreToLevelUp() {
    GameObject* line = _finishLine.Get();
    if (!line) return;
    // Shown before the holder is looked up, so without a holder the line still appears, just where
    // it last stood.
    line->SetActive(true);
    if (const Transform* holder = _cameraHolder.Get()) {
        Vector3 p = line->transform().position();
        // Only the height changes: with the holder at y = 25 the line goes to y = 35 and keeps its
        // x and z.
        p.y = holder->position().y + FINISH_LINE_AHEAD;
        line->transform().SetPosition(p);
    }
    // The head switched the collider off when it crossed the line last time.
    if (Collider2D* collider = line->GetComponentInChildren<Collider2D>(true)) {
        collider->SetEnabled(true);
    } else {
        Log::Error("LevelUpViewManager: the finish line has no 2D collider; the head cannot cross it");
    }
}

void LevelUpViewManager::OnPlayerReachedFinishLine() {
    const GameState* state = _gameState.Get();
    if (!state || !state->IsInGame()) return;
    // Only one level-up may be pending. A second crossing 0.2 s after the first drops the running
    // wait and starts a full one, so OnLevelUp runs once, 0.5 s after the first crossing.
    StopSequence(_levelUpSequence);
    _levelUpSequence = StartSequence(LevelUpLater());
}

Sequence LevelUpViewManager::LevelUpLater() {
    // Guards only the effect and sound; the wait below runs either way.
    if (IsInGame()) {
        if (ParticleSystem* particle = _levelUpParticle.Get()) particle->Play();
        if (SoundManager* sound = _soundManager.Get()) sound->PlayLevelUp();
    }
    // Game time: a second-chance offer (time scale 0) holds the level-up until the revive.
    co_await WaitForSeconds{LEVEL_UP_DELAY};
    // A run that ended during the wait must not be levelled up.
    if (!IsInGame()) co_return;
    if (LevelManager* levels = _levelManager.Get()) levels->OnLevelUp();
}

bool LevelUpViewManager::IsInGame() const {
    const GameState* state = _gameState.Get();
    return state && state->IsInGame();
}

// The sequence is not stopped here; it finds the changed state by itself after its wait.
void LevelUpViewManager::OnGameOver() {
    if (GameObject* line = _finishLine.Get()) line->SetActive(false);
}
