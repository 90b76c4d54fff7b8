// One row of the level table: the tuning the level data manager hands to the speed
// models and the four generators when a level starts. The table lives in
// assets/levels.json ({"levels": [row, ...]}, row k serving level index k); every row
// must give all 32 values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/DataFile.h"

struct LevelData {
    int levelIndex = 0;  // informational only
    int targetHpForLevelUp = 5;
    float levelMinDurationInSeconds = 20.0f;
    float cameraKillTime = 5.0f;
    float cameraMaxSpeed = 14.0f;
    float playerInitialSpeed = 3.0f;
    float playerMaxSpeed = 5.0f;
    float playerDefaultAcceleration = 0.01f;
    float playerTimeWithInertiaInSeconds = 0.033f;
    float playerDecelerationDurationInSeconds = 0.3f;
    float easyBlockProbability = 0.0f;  // percent
    float easyBlockAndPlayerLiveCountRatio = 0.0f;
    float blockNoiseProbability = 0.0f;            // percent
    float blockNoiseRangePercent = 0.0f;           // percent
    float blockNoiseLowerBoundProbability = 0.0f;  // percent
    int blockHpRelativeRange = 0;
    float blockHpDifficulty = 0.0f;
    float obstacleMinPeriodInSeconds = 0.0f;
    float obstacleMaxPeriodInSeconds = 0.0f;
    float obstacleLaneProbabilityForPlayer = 0.0f;  // fraction, 0 to 1
    float obstacleTimeoutToShowWarning = 0.0f;
    float obstacleWarningDuration = 0.0f;
    float collectiblePeriodInSeconds = 0.0f;
    float collectibleMinDeltaPeriodInSeconds = 0.0f;
    float collectibleMaxDeltaPeriodInSeconds = 0.0f;
    float collectibleHpIncrement = 0.0f;
    float collectibleNoiseProbability = 0.0f;            // percent
    float collectibleNoiseRangePercent = 0.0f;           // percent
    float collectibleNoiseLowerBoundProbability = 0.0f;  // percent
    float powerUpPeriodInSeconds = 0.0f;  // 0: no power-ups in the level
    float powerUpMinDeltaPeriodInSeconds = 0.0f;
    float powerUpMaxDeltaPeriodInSeconds = 0.0f;

    static constexpr int FIELD_COUNT = 32;
    // The field names in table order, as they appear in the file.
    static const std::vector<std::string_view>& FieldNames();

    // Reads one row object; missing, ill-typed and out-of-range values are recorded in
    // the node's file as "field 'levels[3].cameraKillTime' ...". out is complete only
    // when this returns true.
    static bool Read(const DataFile::Node& row, LevelData& out);
    // The array under field of node: every row read, an empty or missing table is an
    // error. out is replaced only when the whole table is good.
    static bool ReadTable(const DataFile::Node& node, std::string_view field, std::vector<LevelData>& out);
    // Loads {"levels": [...]} from path. On failure out is left alone and error holds
    // every problem, one a line.
    static bool LoadTable(const std::string& path, std::vector<LevelData>& out, std::string& error);
    // The same from text in memory (name stands for the file in messages).
    static bool ParseTable(std::string_view text, std::string name, std::vector<LevelData>& out, std::string& error);
};
