// The session score: the numbers of the blocks destroyed in one run plus the perfect-wave
// bonuses, and the best of it ever, kept in the settings store. Read by the start and
// game-over screens, the in-play score panel and the session-score challenge. One per scene.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class GameObject;
class GameState;
class LevelManager;
class PerfectWave;
class StringWave;

class SessionScoreManager : public Component {
public:
    static constexpr const char* sessionBestScoreKey = "SessionBestScore";

    // Scene references; when unset, the waves and the game state on the object tagged
    // "GameManager" are taken when first active.
    Ref<StringWave> _blockStringWave;
    Ref<PerfectWave> _blockPerfectWave;
    Ref<LevelManager> _levelManager;
    Ref<GameState> _gameState;

    Event<> ScoreUpdatedEvent;    // after every change of the run's score
    Event<> OnBlockDestoryEvent;  // a destroyed block was counted

    int SessionScore() const { return _sessionScore; }
    // The settings store's best; a write is stored at once.
    int SessionBestScore() const;
    void SessionBestScore(int value);
    // The run has set (or tied) the best, and scored at all.
    bool IsNewBestScore() const;

    void OnGameStarted();
    void OnBlockDestroy(GameObject& block);
    void OnPerfectWave(Vector3 position, int n);

    void Start() override;

private:
    void OnScoreChanged(int n);

    int _sessionScore = 0;
};
