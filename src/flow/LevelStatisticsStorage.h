// Keeps the play statistics of the levels, one record per level, in the settings store
// under "LevelStatistics" (a JSON array in one text value, so a save is never half
// written). Loaded when created; whoever measures a level hands its record to Record().
// Nothing in the game reads it at run time: it is there for tuning the level table.
#pragma once

#include <string_view>
#include <vector>

#include "flow/LevelStatistics.h"
#include "platform/Component.h"

class LevelStatisticsStorage : public Component {
public:
    static constexpr const char* LevelStatisticsKey = "LevelStatistics";

    // Empty on construction, filled from the store at Awake; at most one record per
    // level index, in the order the levels were first recorded.
    std::vector<LevelStatistics> levelStatisticsContainer;

    void Awake() override;

    // Replaces the container with the stored records. A missing key gives an empty list;
    // a value that is not a JSON array of records is logged and gives an empty list (it
    // stays in the store until the next save); bad records are logged and left out.
    // Returns false when anything stored had to be dropped.
    bool Load();
    // Writes the container to the store at once.
    void Save();
    // Replaces the record of its level (or adds it) and saves. A record with a negative
    // count or index or a negative or non-finite duration is logged and refused.
    bool Record(const LevelStatistics& statistics);
    // The record of a level, or null; valid until the container changes.
    const LevelStatistics* Find(int levelIndex) const;

    static bool IsValid(const LevelStatistics& statistics);
    // The stored text form, and its reader (which appends the good records to out and
    // returns false when the text or any record was bad, with the reason in the log).
    static std::string ToJson(const std::vector<LevelStatistics>& records);
    static bool FromJson(std::string_view text, std::vector<LevelStatistics>& out);
};
