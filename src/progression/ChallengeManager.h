// The counters the skin challenges are judged on (games played: starts plus level-ups;
// levels completed; three carried ones), stored at once so a killed app keeps them. On the
// object tagged "GameManager", where the shop entries find it and listen to its notices.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameState;
class LevelManager;

class ChallengeManager : public Component {
public:
    static constexpr const char* PLAYED_GAMES_KEY = "playedGames";
    static constexpr const char* SCORE_IN_LEVEL_KEY = "scoreInLevel";
    static constexpr const char* PERFECT_TRANSITION_COUNT_KEY = "perfectTransitionCount";
    static constexpr const char* PLAYED_DAYS_IN_A_ROW_KEY = "playedDaysInARow";

    // Scene references, read at creation. The level manager must be created before this
    // component: its stored index is read in its own Awake.
    Ref<GameState> _gameState;
    Ref<LevelManager> _levelManager;

    // Raised with the new count after each increment.
    Event<int> OnPlayedGamesChanged;
    // Raised with the new level index after each level-up (after OnPlayedGamesChanged).
    Event<int> OnCompletedLevel;

    int GetPlayedGames() const { return _playedGames; }
    int GetCompletedLevels() const { return _completedLevels; }

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void ConfigurePlayedGames();
    void ConfigureCompletedLevels();
    void IncrementPlayedGames();
    void IncrementPlayedGamesOnLevelUp(int levelIndex);
    void UpdateCompletedLevels(int levelIndex);
    void DispatchPlayedGames();
    void DispatchCompletedLevel();
    void Save();

    int _playedGames = 0;
    int _completedLevels = 0;
    int _scoreInLevel = 0;
    int _perfectTransitionCount = 0;
    int _playedDaysInARow = 0;
};
