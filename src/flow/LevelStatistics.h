// The play statistics of one level: taps, time of the successful run, time over all runs
// and the game overs before the level was passed, with the derived rates and a text form
// for the developer log. A plain record; LevelStatisticsStorage keeps a list of them.
#pragma once

#include <string>

struct LevelStatistics {
    int levelIndex = 0;  // 0-based
    int tapCount = 0;
    float levelUpDurationSeconds = 0.0f;       // the successful run
    float levelOverallDurationSeconds = 0.0f;  // all runs in the level
    int gameOverCountBeforeLevelUp = 0;

    // Seconds per tap; 0 when there were no taps (nothing to divide by).
    float TapFrequencyInSeconds() const;
    // Seconds per run (the game overs plus the successful run); 0 for a negative count.
    float AverageSessionDuration() const;

    // Seven tab-indented lines, the level shown 1-based.
    std::string ToString() const;
};
