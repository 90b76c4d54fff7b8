/*
 * Checks how LevelData turns a JSON level table into rows, and what it reports when it can't. Most
 * tests start from a table of valid rows, change one or a few values, serialize it to text and
 * hand it to ParseTable, so the whole path from text to struct runs. Two tests call LoadTable
 * instead: one reads the shipped levels.json and compares it with scene.json, the other asks for a
 * path that does not exist. A rejected table must leave the caller's vector as it was, and the
 * error text must say where the fault is.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/LevelData.h"
#include "platform/DataFile.h"

namespace {

using nlohmann::json;

// A valid row; the cases below break one value of it.
json GoodRow(int index) {
    // Filling from FieldNames() means a newly added field gets a value here without an edit. 1.0
    // suits fractions (0 to 1) as well as percentages (0 to 100). The lines after the loop replace
    // it where a whole number is needed, or where a maximum should sit clearly above its minimum,
    // such as obstacle periods of 1.0 and 9.0.
    json row = json::object();
    for (std::string_view name : LevelData::FieldNames()) row[std::string(name)] = 1.0;
    row["levelIndex"] = index;
    row["targetHpForLevelUp"] = 40;
    row["blockHpRelativeRange"] = 4;
    row["playerMaxSpeed"] = 5.0;
    row["obstacleMaxPeriodInSeconds"] = 9.0;
    return row;
}

// Each row's levelIndex equals its position, so TableOf(4) holds levels 0 to 3. Zero rows give an
// empty "levels" array.
json TableOf(int rows) {
    json levels = json::array();
    for (int k = 0; k < rows; ++k) levels.push_back(GoodRow(k));
    return json{{"levels", levels}};
}

struct Outcome {
    bool ok;
    std::string error;
    std::vector<LevelData> table;
};

// Starts from a table of one marked row rather than an empty one, so a failed load can be checked
// by both size and content, and a successful load has to replace the marker.
Outcome Parse(const json& file) {
    Outcome o;
    o.table.resize(1);
    o.table[0].levelIndex = -7;  // a marker: a failed load must leave the table alone
    o.ok = LevelData::ParseTable(file.dump(), "levels.json", o.table, o.error);
    return o;
}

// Ties the shipped data to the scene's defaults and to a rising difficulty, so retuning
// levels.json or scene.json can fail this test with no code change.
TEST(LevelTable, ShippedTableIsAGentleStartAndAHarderEnd) {
    std::vector<LevelData> table;
    std::string error;
    ASSERT_TRUE(LevelData::LoadTable(DataFile::AssetPath("levels.json"), table, error)) << error;
    // An assertion, not an expectation: front(), back() and the first five rows are used below and
    // need a table this long.
    ASSERT_GE(table.size(), 40u);
    for (std::size_t k = 0; k < table.size(); ++k) EXPECT_EQ(table[k].levelIndex, static_cast<int>(k));

    // Row 0 plays like the scene's own defaults for the head and the camera.
    DataFile scene;
    ASSERT_TRUE(scene.Load(DataFile::AssetPath("scene.json")));
    float initialSpeed = 0, maxSpeed = 0, killTime = 0, cameraMax = 0;
    // A key that can't be read stops the test here; otherwise its variable would stay 0 and be
    // compared as if it were a real default.
    ASSERT_TRUE(scene.Read("speed.initialSpeed", initialSpeed) && scene.Read("speed.maxSpeed", maxSpeed) &&
                scene.Read("camera.killTime", killTime) && scene.Read("camera.maxSpeed", cameraMax));
    const LevelData& first = table.front();
    EXPECT_FLOAT_EQ(first.playerInitialSpeed, initialSpeed);
    EXPECT_FLOAT_EQ(first.playerMaxSpeed, maxSpeed);
    EXPECT_FLOAT_EQ(first.cameraKillTime, killTime);
    EXPECT_FLOAT_EQ(first.cameraMaxSpeed, cameraMax);

    // The last level is harder than the first in every value that makes it hard.
    const LevelData& last = table.back();
    EXPECT_GT(last.targetHpForLevelUp, first.targetHpForLevelUp);
    EXPECT_GT(last.levelMinDurationInSeconds, first.levelMinDurationInSeconds);
    EXPECT_GT(last.playerInitialSpeed, first.playerInitialSpeed);
    EXPECT_GT(last.playerMaxSpeed, first.playerMaxSpeed);
    EXPECT_LT(last.cameraKillTime, first.cameraKillTime);
    EXPECT_LT(last.easyBlockProbability, first.easyBlockProbability);
    EXPECT_GT(last.blockNoiseProbability, first.blockNoiseProbability);
    EXPECT_GT(last.blockHpDifficulty, first.blockHpDifficulty);
    // Stricter than comparing maximum with maximum: the longest obstacle period at the end must be
    // shorter than the shortest one at the start, so the two ranges can't overlap.
    EXPECT_LT(last.obstacleMaxPeriodInSeconds, first.obstacleMinPeriodInSeconds);
    EXPECT_GT(last.obstacleLaneProbabilityForPlayer, first.obstacleLaneProbabilityForPlayer);
    // The first levels are short: the first five together ask for less than the last one.
    int firstFive = 0;
    for (int k = 0; k < 5; ++k) firstFive += table[static_cast<std::size_t>(k)].targetHpForLevelUp;
    // The limit is twice the last target: if that were 100, the five sums together could reach
    // 199.
    EXPECT_LT(firstFive, 2 * last.targetHpForLevelUp);
}

TEST(LevelTable, ReadsEveryFieldIntoItsOwnMember) {
    json file = TableOf(2);
    // A distinct value per field, so two members read from one name would show.
    int i = 0;
    // Values follow the order of FieldNames(): the third name has i = 2 and gets 0.52, the fourth
    // 0.53. The expected numbers below depend on that order, so inserting or moving a name shifts
    // those after it.
    for (std::string_view name : LevelData::FieldNames()) {
        file["levels"][1][std::string(name)] = 0.5 + 0.01 * i++;
    }
    // These three must be integers, so the fractional value from the loop would be rejected.
    for (const char* whole : {"levelIndex", "targetHpForLevelUp", "blockHpRelativeRange"}) file["levels"][1][whole] = 7;
    // Lifts the maxima above the loop's values. A maximum listed before its minimum would
    // otherwise get the smaller number.
    file["levels"][1]["playerMaxSpeed"] = 9.0;
    file["levels"][1]["obstacleMaxPeriodInSeconds"] = 9.0;
    file["levels"][1]["collectibleMaxDeltaPeriodInSeconds"] = 9.0;
    file["levels"][1]["powerUpMaxDeltaPeriodInSeconds"] = 9.0;

    Outcome o = Parse(file);
    ASSERT_TRUE(o.ok) << o.error;
    // Two rows, not three: the marker row is replaced, not appended to.
    ASSERT_EQ(o.table.size(), 2u);
    const LevelData& d = o.table[1];
    // Row 1 carries index 7 and still loads, so ParseTable does not require levelIndex to match
    // the position.
    EXPECT_EQ(d.levelIndex, 7);
    EXPECT_EQ(d.targetHpForLevelUp, 7);
    EXPECT_FLOAT_EQ(d.levelMinDurationInSeconds, 0.52f);
    EXPECT_FLOAT_EQ(d.cameraKillTime, 0.53f);
    EXPECT_FLOAT_EQ(d.cameraMaxSpeed, 0.54f);
    EXPECT_FLOAT_EQ(d.playerInitialSpeed, 0.55f);
    EXPECT_FLOAT_EQ(d.playerMaxSpeed, 9.0f);
    EXPECT_FLOAT_EQ(d.playerDefaultAcceleration, 0.57f);
    EXPECT_FLOAT_EQ(d.playerTimeWithInertiaInSeconds, 0.58f);
    EXPECT_FLOAT_EQ(d.playerDecelerationDurationInSeconds, 0.59f);
    EXPECT_FLOAT_EQ(d.easyBlockProbability, 0.60f);
    EXPECT_FLOAT_EQ(d.easyBlockAndPlayerLiveCountRatio, 0.61f);
    EXPECT_FLOAT_EQ(d.blockNoiseProbability, 0.62f);
    EXPECT_FLOAT_EQ(d.blockNoiseRangePercent, 0.63f);
    EXPECT_FLOAT_EQ(d.blockNoiseLowerBoundProbability, 0.64f);
    EXPECT_EQ(d.blockHpRelativeRange, 7);
    EXPECT_FLOAT_EQ(d.blockHpDifficulty, 0.66f);
    EXPECT_FLOAT_EQ(d.obstacleMinPeriodInSeconds, 0.67f);
    EXPECT_FLOAT_EQ(d.obstacleMaxPeriodInSeconds, 9.0f);
    EXPECT_FLOAT_EQ(d.obstacleLaneProbabilityForPlayer, 0.69f);
    EXPECT_FLOAT_EQ(d.obstacleTimeoutToShowWarning, 0.70f);
    EXPECT_FLOAT_EQ(d.obstacleWarningDuration, 0.71f);
    EXPECT_FLOAT_EQ(d.collectiblePeriodInSeconds, 0.72f);
    EXPECT_FLOAT_EQ(d.collectibleMinDeltaPeriodInSeconds, 0.73f);
    EXPECT_FLOAT_EQ(d.collectibleMaxDeltaPeriodInSeconds, 9.0f);
    EXPECT_FLOAT_EQ(d.collectibleHpIncrement, 0.75f);
    EXPECT_FLOAT_EQ(d.collectibleNoiseProbability, 0.76f);
    EXPECT_FLOAT_EQ(d.collectibleNoiseRangePercent, 0.77f);
    EXPECT_FLOAT_EQ(d.collectibleNoiseLowerBoundProbability, 0.78f);
    EXPECT_FLOAT_EQ(d.powerUpPeriodInSeconds, 0.79f);
    EXPECT_FLOAT_EQ(d.powerUpMinDeltaPeriodInSeconds, 0.80f);
    EXPECT_FLOAT_EQ(d.powerUpMaxDeltaPeriodInSeconds, 9.0f);
}

// Covers faults in the table's shape, before any single field matters. The last case has a valid
// row 0 followed by a number, so the message must point at levels[1].
TEST(LevelTable, EmptyOrMissingTableIsAnError) {
    struct Case {
        const char* name;
        json file;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty", json{{"levels", json::array()}}, "levels.json: field 'levels' is empty"},
        {"missing", json{{"rows", json::array()}}, "levels.json: field 'levels' is missing"},
        {"not an array", json{{"levels", 3}}, "levels.json: field 'levels' must be an array"},
        {"row not an object", json{{"levels", json::array({GoodRow(0), 5})}}, "field 'levels[1]' must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Parse(c.file);
        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
        EXPECT_EQ(o.table.size(), 1u);
        EXPECT_EQ(o.table[0].levelIndex, -7);
    }
}

TEST(LevelTable, BadValueIsNamedByRowAndField) {
    struct Case {
        const char* field;
        json value;  // null: the field is removed
        const char* problem;
    };
    // The base row matters to the cases: obstacleMaxPeriodInSeconds at 0.5 fails only because the
    // minimum is 1.0. The target of 2147483647 still fits a 32-bit int, so it is the range check
    // that must catch it, not the conversion.
    const std::vector<Case> cases = {
        {"cameraKillTime", nullptr, "is missing"},
        {"powerUpMaxDeltaPeriodInSeconds", nullptr, "is missing"},
        {"targetHpForLevelUp", 12.5, "must be an integer"},
        {"blockHpRelativeRange", "4", "must be an integer"},
        {"playerInitialSpeed", "fast", "must be a number"},
        {"obstacleLaneProbabilityForPlayer", true, "must be a number"},
        {"cameraKillTime", 0.0, "must be at least 0.1"},
        {"levelMinDurationInSeconds", 0.0, "must be positive"},
        // Sane upper bounds: values that would overflow the HP arithmetic or stall the timers.
        {"targetHpForLevelUp", 2147483647, "must be at most 100000"},
        {"blockHpRelativeRange", 2000000000, "must be at most 100000"},
        {"blockHpDifficulty", 1e30, "must be at most 1000"},
        {"cameraKillTime", 1e9, "must be at most 3600"},
        {"cameraMaxSpeed", 1e6, "must be at most 200"},
        {"playerMaxSpeed", 3e38, "must be at most 200"},
        {"collectiblePeriodInSeconds", 1e7, "must be at most 3600"},
        {"powerUpMaxDeltaPeriodInSeconds", 1e7, "must be at most 3600"},
        {"targetHpForLevelUp", 0, "must be at least 1"},
        {"easyBlockProbability", 120.0, "must be a percentage from 0 to 100"},
        {"obstacleLaneProbabilityForPlayer", 50.0, "must be a fraction from 0 to 1"},
        {"obstacleMaxPeriodInSeconds", 0.5, "must not be below obstacleMinPeriodInSeconds"},
        {"collectiblePeriodInSeconds", -1.0, "must not be negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.problem);
        // A fresh table for each case keeps faults from piling up, which the "1 problem" check
        // relies on. The fault goes into row 2 of 4, so a wrong row number would show.
        json file = TableOf(4);
        if (c.value.is_null()) {
            file["levels"][2].erase(c.field);
        } else {
            file["levels"][2][c.field] = c.value;
        }
        const Outcome o = Parse(file);
        EXPECT_FALSE(o.ok);
        // For the first case this gives: levels.json: field 'levels[2].cameraKillTime' is missing.
        const std::string expected = "levels.json: field 'levels[2]." + std::string(c.field) + "' " + c.problem;
        EXPECT_NE(o.error.find(expected), std::string::npos) << o.error;
        // One message for the one fault: a missing value is not also reported as out of range.
        EXPECT_NE(o.error.find("1 problem"), std::string::npos) << o.error;
        EXPECT_EQ(o.table[0].levelIndex, -7);
    }
}

// Parsing must go on past the first bad row: faults of different kinds in rows 1 and 4 have to
// appear in the same error text.
TEST(LevelTable, EveryBadRowIsReported) {
    json file = TableOf(5);
    file["levels"][1].erase("cameraMaxSpeed");
    file["levels"][4]["blockNoiseProbability"] = "high";
    const Outcome o = Parse(file);
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.error.find("'levels[1].cameraMaxSpeed' is missing"), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("'levels[4].blockNoiseProbability' must be a number"), std::string::npos) << o.error;
}

// Two ways to fail before any row is read: a path that can't be opened, and text that breaks off
// inside the array. The second is reported under the name passed to ParseTable, as there is no
// file behind it.
TEST(LevelTable, UnreadableFileIsAnError) {
    std::vector<LevelData> table;
    std::string error;
    EXPECT_FALSE(LevelData::LoadTable("/nonexistent/levels.json", table, error));
    EXPECT_NE(error.find("/nonexistent/levels.json"), std::string::npos) << error;
    EXPECT_FALSE(LevelData::ParseTable("{ \"levels\": [", "levels.json", table, error));
    EXPECT_NE(error.find("levels.json"), std::string::npos) << error;
    EXPECT_TRUE(table.empty());
}

}  // namespace
