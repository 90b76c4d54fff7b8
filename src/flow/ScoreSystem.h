// The level score on the game manager: HP collected in the current level in this run,
// and the best of it reached in the level across runs, drawn as a flag on the progress
// bar. The live count adds to it after each collectible; the restart and the next level
// reset it. Also keeps the two level labels beside the bar.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class Label;
class LevelManager;
class LevelProgress;

class ScoreSystem : public Component {
public:
    static constexpr const char* bestCollectedHpInLevelKey = "BestCollectedHpInLevel";
    static constexpr const char* TAG = "ScoreSystem";

    // Scene references; when unset, the bar tagged "LevelProgress" and the object named
    // "LevelManager" are taken when first active. Either may be none.
    Ref<LevelProgress> _levelProgress;
    Ref<LevelManager> _levelManager;

    // Written by the live count after each collectible (its name is the partners').
    int _currentLevelScore = 0;

    // The settings store's best level score of the current level; a write is stored at once.
    int BestCollectedHpInLevel() const;
    void BestCollectedHpInLevel(int value);

    int GetScore() const { return _currentLevelScore; }
    void UpdateScore(int n);
    // Stores max(stored best, current level score) and moves the flag to it.
    void UpdateBestScoreIfReached();
    // Level score 0 and the labels refreshed: at a restart and at the next level.
    void Reset();
    // The level's completion, 0 to 100.
    int GetCompletedPercente() const;

    // Listeners: the level manager's JustBeforeLevelUpEvent and the bar's onNextLevel.
    void OnJustBeforeLevelUp();
    void OnLevelUp();

    void Start() override;

private:
    int TargetHp() const;
    float FlagFraction(int best) const;
    void DrawFlag(float fraction);
    void HideFlag();
    void RefreshLevelLabels();

    Ref<Label> _currentLevelText;
    Ref<Label> _nextLevelText;
};
