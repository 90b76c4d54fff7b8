// The level score on the game manager: HP collected in the current level. For now the
// sum and the stored best; the progress flag and labels come with the levels.
#pragma once

#include "platform/Component.h"

class ScoreSystem : public Component {
public:
    static constexpr const char* bestCollectedHpInLevelKey = "BestCollectedHpInLevel";

    // Written by the live count after each collectible (its name is the partners').
    int _currentLevelScore = 0;

    int GetScore() const { return _currentLevelScore; }
    void UpdateScore(int n);
    // Stores max(stored best, current level score).
    void UpdateBestScoreIfReached();
};
