/*
 * Adds up one run's score from two events, destroyed blocks and perfect waves, and keeps the best
 * in the settings store. Both listeners go through OnScoreChanged, which adds the points, stores a
 * new best and fires ScoreUpdatedEvent last, so its listeners read a score and a best that match.
 * The start of a game sets the score to 0 without firing that event.
 */
#include "flow/SessionScoreManager.h"

#include <algorithm>

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "player/ScoreComponent.h"
#include "track/PerfectWave.h"
#include "track/StringWave.h"

// Scores are never negative; a stored value below 0 reads as no best score yet.
int SessionScoreManager::SessionBestScore() const {
    return std::max(0, scene().settings().GetInt(sessionBestScoreKey, 0));
}

void SessionScoreManager::SessionBestScore(int value) { scene().settings().SetInt(sessionBestScoreKey, value); }

// OnScoreChanged has already stored a new best by the time this is asked, so a record run equals
// the best instead of exceeding it. The second test keeps 0 against 0 from counting.
bool SessionScoreManager::IsNewBestScore() const { return _sessionScore == SessionBestScore() && _sessionScore > 0; }

void SessionScoreManager::Start() {
    // The game-over screen listens from its first showing, in play.
    OnBlockDestoryEvent.Reserve(4);
    if (GameObject* gm = scene().FindWithTag("GameManager")) {
        if (!_blockStringWave) _blockStringWave = gm->GetComponent<StringWave>();
        if (!_blockPerfectWave) _blockPerfectWave = gm->GetComponent<PerfectWave>();
        if (!_gameState) _gameState = gm->GetComponent<GameState>();
    }
    if (StringWave* wave = _blockStringWave.Get()) {
        Listen(wave->onBlockDestroy, &SessionScoreManager::OnBlockDestroy);
    } else {
        Log::Error("SessionScoreManager: no StringWave; destroyed blocks are not counted");
    }
    if (PerfectWave* wave = _blockPerfectWave.Get()) {
        Listen(wave->onPerfectWave, &SessionScoreManager::OnPerfectWave);
    } else {
        Log::Error("SessionScoreManager: no PerfectWave; perfect transitions are not counted");
    }
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameStartedEvent, &SessionScoreManager::OnGameStarted);
    } else {
        Log::Error("SessionScoreManager: no GameState; the score is never cleared between runs");
    }
}

// A revive does not start the game again, so the run's score carries on through it.
void SessionScoreManager::OnGameStarted() { _sessionScore = 0; }

void SessionScoreManager::OnBlockDestroy(GameObject& block) {
    int n = 0;
    if (const ScoreComponent* score = block.GetComponent<ScoreComponent>()) {
        n = score->GetScore();
    } else {
        Log::Error("SessionScoreManager: block '%s' has no ScoreComponent; counted as 0", block.name.c_str());
    }
    // The score changes first, so listeners of OnBlockDestoryEvent see it with this block
    // included. A block counted as 0 still fires both events.
    OnScoreChanged(n);
    OnBlockDestoryEvent.Invoke();
}

void SessionScoreManager::OnPerfectWave(Vector3 /*position*/, int n) { OnScoreChanged(n); }

void SessionScoreManager::OnScoreChanged(int n) {
    _sessionScore += n;
    // A tie is not written again, as the store already holds that value.
    if (SessionBestScore() < _sessionScore) SessionBestScore(_sessionScore);
    ScoreUpdatedEvent.Invoke();
}
