/*
 * Loads the stored counters at creation, then counts game starts and level-ups as their events
 * arrive. Each change updates the field first and raises the notice last, so a listener that calls
 * a getter sees the new value. A level-up feeds both counters.
 */
#include "progression/ChallengeManager.h"

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"

void ChallengeManager::Awake() {
    // Subscribes to level-ups before ConfigureCompletedLevels does, which puts the played-games
    // notice ahead of the completed-level one.
    ConfigurePlayedGames();
    ConfigureCompletedLevels();
    const ISettingsStore& store = scene().settings();
    _scoreInLevel = store.GetInt(SCORE_IN_LEVEL_KEY, 0);
    _perfectTransitionCount = store.GetInt(PERFECT_TRANSITION_COUNT_KEY, 0);
    _playedDaysInARow = store.GetInt(PLAYED_DAYS_IN_A_ROW_KEY, 0);
}

void ChallengeManager::ConfigurePlayedGames() {
    _playedGames = scene().settings().GetInt(PLAYED_GAMES_KEY, 0);
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameStartedEvent, &ChallengeManager::IncrementPlayedGames);
    } else {
        Log::Error("ChallengeManager: no game state set; game starts are not counted");
    }
    if (LevelManager* levels = _levelManager.Get()) {
        Listen(levels->LevelUpEvent, &ChallengeManager::IncrementPlayedGamesOnLevelUp);
    }
}

void ChallengeManager::ConfigureCompletedLevels() {
    LevelManager* levels = _levelManager.Get();
    if (!levels) {
        Log::Error("ChallengeManager: no level manager set; level-ups are not counted");
        return;
    }
    // Comes from the level manager at each creation, which is why Save does not write it.
    _completedLevels = levels->CurrentLevelIndex();
    Listen(levels->LevelUpEvent, &ChallengeManager::UpdateCompletedLevels);
}

void ChallengeManager::IncrementPlayedGames() {
    ++_playedGames;
    // Written at once rather than at the next pause: a killed app sends no pause.
    scene().settings().SetInt(PLAYED_GAMES_KEY, _playedGames);
    DispatchPlayedGames();
}

// One start followed by two level-ups counts as three played games.
void ChallengeManager::IncrementPlayedGamesOnLevelUp(int /*levelIndex*/) { IncrementPlayedGames(); }

void ChallengeManager::UpdateCompletedLevels(int levelIndex) {
    // Takes the index as given instead of adding one, so it cannot drift from the level manager.
    _completedLevels = levelIndex;
    DispatchCompletedLevel();
}

void ChallengeManager::DispatchPlayedGames() { OnPlayedGamesChanged.Invoke(_playedGames); }

void ChallengeManager::DispatchCompletedLevel() { OnCompletedLevel.Invoke(_completedLevels); }

// Saves on resume as well as on pause, since the flag is ignored.
void ChallengeManager::OnApplicationPause(bool /*paused*/) { Save(); }

void ChallengeManager::OnApplicationQuit() { Save(); }

void ChallengeManager::Save() {
    ISettingsStore& store = scene().settings();
    store.SetInt(PLAYED_GAMES_KEY, _playedGames);
    store.SetInt(SCORE_IN_LEVEL_KEY, _scoreInLevel);
    store.SetInt(PERFECT_TRANSITION_COUNT_KEY, _perfectTransitionCount);
    store.SetInt(PLAYED_DAYS_IN_A_ROW_KEY, _playedDaysInARow);
}
