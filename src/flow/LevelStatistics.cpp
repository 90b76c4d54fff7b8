/*
 * Turns the raw counters of one level into two rates and a text block. ToString calls the two rate
 * methods itself, so the guarded zero results show up in the text as well.
 */
#include "flow/LevelStatistics.h"

#include <cstdio>

namespace {

// Up to seven significant digits, as a float prints in the log ("1.8", "0.3333333").
std::string FormatFloat(float value) {
    char text[32];
    // The longest text "%.7g" can give for a float, such as "-1.234567e-38", fits well within the
    // 32 characters.
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

}  // namespace

float LevelStatistics::TapFrequencyInSeconds() const {
    if (tapCount <= 0) return 0.0f;
    return levelOverallDurationSeconds / static_cast<float>(tapCount);
}

float LevelStatistics::AverageSessionDuration() const {
    // The guard keeps the divisor at 1 or more: 3 game overs in 80 s give 80 / 4 = 20 s per run.
    if (gameOverCountBeforeLevelUp < 0) return 0.0f;
    return levelOverallDurationSeconds / (static_cast<float>(gameOverCountBeforeLevelUp) + 1.0f);
}

std::string LevelStatistics::ToString() const {
    std::string text;
    text.reserve(256);
    text += "\t Level : ";
    // Widened before the 1 is added, so the largest int index cannot overflow.
    text += std::to_string(static_cast<long long>(levelIndex) + 1);
    text += " \n\t Tap Count: ";
    text += std::to_string(tapCount);
    text += " \n\t Tap Frequency  (Sec): ";
    text += FormatFloat(TapFrequencyInSeconds());
    text += "\n\t Average Session Duration (Sec): ";
    text += FormatFloat(AverageSessionDuration());
    text += "\n\t Level Up Duration (Sec): ";
    text += FormatFloat(levelUpDurationSeconds);
    text += "\n\t Level Overall Duration (Sec): ";
    text += FormatFloat(levelOverallDurationSeconds);
    text += "\n\t GameOver Count Before Level Up: ";
    text += std::to_string(gameOverCountBeforeLevelUp);
    return text;
}
