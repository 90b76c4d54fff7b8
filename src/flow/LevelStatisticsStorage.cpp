/*
 * Carries level records between a vector in memory and one JSON text in the settings store.
 * Loading parses the text, reads each record field by field with type and range checks, and keeps
 * the ones that pass. Recording checks the new record with the same IsValid, puts it into the
 * vector and writes the whole list out again. The vector holds one record per level index, which
 * the lookups rely on when they stop at the first match.
 */
#include "flow/LevelStatisticsStorage.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"

namespace {

// Writes out only on success. The parser keeps non-negative integers as unsigned and negative ones
// as signed, so each kind has its own range check: 3000000000 is refused instead of wrapping to a
// negative int. A number written as 1.0 counts as a float and is refused too.
bool ReadInt(const nlohmann::json& record, const char* field, int& out) {
    const auto it = record.find(field);
    if (it == record.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(v);
        return true;
    }
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// Whole numbers are accepted here, so a stored 12 reads as 12.0. The range is checked while the
// value is still a double, because converting one beyond the float range is undefined.
bool ReadFloat(const nlohmann::json& record, const char* field, float& out) {
    const auto it = record.find(field);
    if (it == record.end() || !it->is_number()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

}  // namespace

void LevelStatisticsStorage::Awake() { Load(); }

// The finite checks matter for infinity, which would pass the >= 0 tests. JSON has no form for it:
// the library writes null, which ReadFloat would refuse at the next load.
bool LevelStatisticsStorage::IsValid(const LevelStatistics& s) {
    return s.levelIndex >= 0 && s.tapCount >= 0 && s.gameOverCountBeforeLevelUp >= 0 &&
           std::isfinite(s.levelUpDurationSeconds) && s.levelUpDurationSeconds >= 0.0f &&
           std::isfinite(s.levelOverallDurationSeconds) && s.levelOverallDurationSeconds >= 0.0f;
}

std::string LevelStatisticsStorage::ToJson(const std::vector<LevelStatistics>& records) {
    // Starting from an explicit array makes an empty list come out as "[]" and not "null", which
    // FromJson would reject. The field names must match the ones read there.
    nlohmann::json array = nlohmann::json::array();
    for (const LevelStatistics& s : records) {
        array.push_back({{"levelIndex", s.levelIndex},
                         {"tapCount", s.tapCount},
                         {"levelUpDurationSeconds", s.levelUpDurationSeconds},
                         {"levelOverallDurationSeconds", s.levelOverallDurationSeconds},
                         {"gameOverCountBeforeLevelUp", s.gameOverCountBeforeLevelUp}});
    }
    return array.dump();
}

bool LevelStatisticsStorage::FromJson(std::string_view text, std::vector<LevelStatistics>& out) {
    // With exceptions off, malformed text gives a discarded value, which is not an array either,
    // so the one test below covers both cases.
    const nlohmann::json array = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!array.is_array()) {
        Log::Error("LevelStatisticsStorage: the stored statistics are not a JSON array; starting empty");
        return false;
    }
    bool allGood = true;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const nlohmann::json& record = array[i];
        LevelStatistics s;
        // Reading stops at the first bad field and may leave s half filled; that does no harm,
        // since s is local and is appended only after all the checks.
        const bool read = record.is_object() && ReadInt(record, "levelIndex", s.levelIndex) &&
                          ReadInt(record, "tapCount", s.tapCount) &&
                          ReadFloat(record, "levelUpDurationSeconds", s.levelUpDurationSeconds) &&
                          ReadFloat(record, "levelOverallDurationSeconds", s.levelOverallDurationSeconds) &&
                          ReadInt(record, "gameOverCountBeforeLevelUp", s.gameOverCountBeforeLevelUp);
        if (!read || !IsValid(s)) {
            Log::Error("LevelStatisticsStorage: stored record %zu is missing a field or holds a bad value; left out", i);
            allGood = false;
            continue;
        }
        bool duplicate = false;
        // Compares against everything in out, including records the caller had put there before
        // the call.
        for (const LevelStatistics& kept : out) duplicate = duplicate || kept.levelIndex == s.levelIndex;
        if (duplicate) {
            // One record per level: the first one stored wins.
            Log::Error("LevelStatisticsStorage: stored record %zu repeats level index %d; left out", i, s.levelIndex);
            allGood = false;
            continue;
        }
        out.push_back(s);
    }
    return allGood;
}

bool LevelStatisticsStorage::Load() {
    // Cleared before the early returns, so a missing key or a non-text value cannot leave records
    // from an earlier load behind.
    levelStatisticsContainer.clear();
    const ISettingsStore& store = scene().settings();
    if (!store.HasKey(LevelStatisticsKey)) return true;
    // An int or float under the key reads as the default: tell that apart from an empty text.
    const std::string text = store.GetString(LevelStatisticsKey, "\x01");
    if (text == "\x01") {
        Log::Error("LevelStatisticsStorage: \"%s\" does not hold text; starting empty", LevelStatisticsKey);
        return false;
    }
    // A false result does not mean an empty list: with three stored records and one of them bad,
    // the other two are still kept.
    std::vector<LevelStatistics> records;
    const bool good = FromJson(text, records);
    levelStatisticsContainer = std::move(records);
    return good;
}

void LevelStatisticsStorage::Save() {
    scene().settings().SetString(LevelStatisticsKey, ToJson(levelStatisticsContainer));
}

bool LevelStatisticsStorage::Record(const LevelStatistics& statistics) {
    if (!IsValid(statistics)) {
        Log::Error("LevelStatisticsStorage: statistics of level index %d hold a negative or non-finite value; not recorded",
                   statistics.levelIndex);
        return false;
    }
    bool replaced = false;
    // An existing record is overwritten in its place, so recording level 1 again in a list of 0,
    // 1, 2 keeps that order. This is the reverse of loading, where the first of two duplicates
    // stays.
    for (LevelStatistics& s : levelStatisticsContainer) {
        if (s.levelIndex == statistics.levelIndex) {
            s = statistics;
            replaced = true;
            break;
        }
    }
    if (!replaced) levelStatisticsContainer.push_back(statistics);
    Save();
    return true;
}

// The pointer leads into the vector itself: recording the same level again changes the values
// behind it, while recording a new level may move the storage and leave it dangling.
const LevelStatistics* LevelStatisticsStorage::Find(int levelIndex) const {
    for (const LevelStatistics& s : levelStatisticsContainer) {
        if (s.levelIndex == levelIndex) return &s;
    }
    return nullptr;
}
