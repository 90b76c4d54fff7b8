// The level manager (object "LevelManager"): keeps the current level index, which
// survives launches under "CurrentLevelIndex", follows the HP collected in the level,
// announces once per level that the target is reached, and performs the level-up the
// level-up sequence asks for. The level shown to the player is CurrentLevelIndex() + 1.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Sequence.h"

class GameState;
class ISettingsStore;
class LevelProgress;
class PlayerLiveCalculator;

class LevelManager : public Component {
public:
    static constexpr const char* CurrentLevelIndexKey = "CurrentLevelIndex";
    // The highest level index kept: far beyond any play (a level lasts tens of seconds),
    // and far from overflowing the level numbers shown (index + 1, + 2).
    static constexpr int MAX_LEVEL_INDEX = 99999;

    // The stored level index, clamped to 0..MAX_LEVEL_INDEX with a log line when the
    // store held something outside it. Every reader of the key goes through here.
    static int StoredLevelIndex(const ISettingsStore& store);

    // Scene references, read at creation; none of them may be destroyed before this.
    Ref<PlayerLiveCalculator> _playerLiveCalculator;  // the head's live count
    Ref<GameState> _gameState;
    // The level-up sequence; none: the object tagged "LevelProgress", if any.
    Ref<LevelProgress> _levelProgress;

    Event<> LevelScoreUpdatedEvent;     // the collected HP of the level changed
    Event<> EnoughScoreToLevelUpEvent;  // the target is reached (once per level)
    Event<> JustBeforeLevelUpEvent;     // right before LevelUpEvent
    Event<int> LevelUpEvent;            // the new level index

    int CurrentLevelIndex() const { return _currentLevelIndex; }
    void CurrentLevelIndex(int index) { _currentLevelIndex = index; }
    int TargetHpForLevelUp() const { return _targetHpForLevelUp; }
    void TargetHpForLevelUp(int hp) { _targetHpForLevelUp = hp; }
    int CurrentTargetHp() const { return _currentTargetHp; }
    void CurrentTargetHp(int hp) { _currentTargetHp = hp; }

    void Awake() override;

    // Called by the level-up sequence once the head is past the finish line.
    void OnLevelUp();
    // n: the HP collected in the level so far.
    void OnGameScoreChanged(int n);
    void OnGameOver();

private:
    // Collectibles stay uncounted for this long after a level-up (game time).
    static constexpr float LEVEL_UP_CHECK_CLEAR_DELAY = 0.3f;

    Sequence ClearLevelUpCheckLater();
    void OnNextLevel();

    int _currentLevelIndex = 0;
    int _targetHpForLevelUp = 5;
    int _currentTargetHp = 0;

    Ref<LevelProgress> _subscribedProgress;  // the bar whose onNextLevel ends a level-up
    // From a level-up until the player presses on: the level score still holds the old
    // level's HP, so nothing may count towards the new target before then.
    bool _awaitingNextLevel = false;
    SequenceHandle _clearHandle;
};
