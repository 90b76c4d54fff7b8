#include "flow/LevelManager.h"

#include "flow/GameState.h"
#include "flow/LevelProgress.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "player/PlayerLiveCalculator.h"

int LevelManager::StoredLevelIndex(const ISettingsStore& store) {
    const int stored = store.GetInt(CurrentLevelIndexKey, 0);
    if (stored < 0) {
        // A level before the first cannot be played; start over rather than index below the table.
        Log::Error("LevelManager: stored level index %d is negative; using 0", stored);
        return 0;
    }
    if (stored > MAX_LEVEL_INDEX) {
        // Levels beyond the table repeat its last row, so this keeps the same play.
        Log::Error("LevelManager: stored level index %d is beyond %d; using %d", stored, MAX_LEVEL_INDEX, MAX_LEVEL_INDEX);
        return MAX_LEVEL_INDEX;
    }
    return stored;
}

void LevelManager::Awake() {
    _currentLevelIndex = StoredLevelIndex(scene().settings());

    if (PlayerLiveCalculator* live = _playerLiveCalculator.Get()) {
        Listen(live->GameScoreChangedEvent, &LevelManager::OnGameScoreChanged);
    } else {
        Log::Error("LevelManager: no live count set; the level's target is never reached");
    }
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameOverEvent, &LevelManager::OnGameOver);
    } else {
        Log::Error("LevelManager: no game state set; the target is never reached and a game over keeps the level's HP");
    }
    if (!_levelProgress) {
        if (GameObject* bar = scene().FindWithTag("LevelProgress")) _levelProgress = bar->GetComponent<LevelProgress>();
    }
    _subscribedProgress = _levelProgress;
    if (LevelProgress* bar = _subscribedProgress.Get()) Listen(bar->onNextLevel, &LevelManager::OnNextLevel);
}

void LevelManager::OnGameScoreChanged(int n) {
    PlayerLiveCalculator* live = _playerLiveCalculator.Get();
    // Between reaching the target and the level-up nothing more counts.
    if (live && live->isLevelUpScoreAlreadyChecked) return;

    _currentTargetHp = n;
    LevelScoreUpdatedEvent.Invoke();

    const GameState* state = _gameState.Get();
    if (_currentTargetHp >= _targetHpForLevelUp && state && state->IsInGame()) {
        if (live) live->isLevelUpScoreAlreadyChecked = true;
        _currentTargetHp = 0;
        EnoughScoreToLevelUpEvent.Invoke();
    }
}

void LevelManager::OnLevelUp() {
    if (_currentLevelIndex < MAX_LEVEL_INDEX) ++_currentLevelIndex;
    scene().settings().SetInt(CurrentLevelIndexKey, _currentLevelIndex);
    _awaitingNextLevel = _subscribedProgress.Get() != nullptr;

    JustBeforeLevelUpEvent.Invoke();
    LevelUpEvent.Invoke(_currentLevelIndex);

    StopSequence(_clearHandle);
    _clearHandle = StartSequence(ClearLevelUpCheckLater());
}

Sequence LevelManager::ClearLevelUpCheckLater() {
    co_await WaitForSeconds{LEVEL_UP_CHECK_CLEAR_DELAY};
    // A slow-down longer than the delay would otherwise count pick-ups on top of the old
    // level's HP, towards the new level's target.
    while (_awaitingNextLevel) co_await WaitForNextFrame{};
    if (PlayerLiveCalculator* live = _playerLiveCalculator.Get()) live->isLevelUpScoreAlreadyChecked = false;
}

void LevelManager::OnNextLevel() { _awaitingNextLevel = false; }

void LevelManager::OnGameOver() {
    _currentTargetHp = 0;
    _awaitingNextLevel = false;
    if (PlayerLiveCalculator* live = _playerLiveCalculator.Get()) live->isLevelUpScoreAlreadyChecked = false;
}
