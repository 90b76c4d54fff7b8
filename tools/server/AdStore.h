// The house-ad network's records in the server's db::Database: every fill it answered
// (ad_fills) and every event the game reported for one (ad_events). AdNetwork calls it
// from httplib's worker threads, possibly in several server processes.
#pragma once

#include <string>

#include "Database.h"

class AdStore {
public:
    struct Fill {
        std::string id;  // 32 hex digits
        std::string format, unit, app, placement, creativeId;
    };
    enum class EventResult { Stored, UnknownFill, Failed };

    // The database (already migrated) is not owned and must outlive the store.
    explicit AdStore(db::Database& database) : _db(database) {}

    bool AddFill(const Fill& fill);
    EventResult AddEvent(const std::string& fillId, const std::string& event);

    // For tests and operators: counts of rows.
    int FillCount();
    int EventCount();

private:
    int Count(const char* sql);

    db::Database& _db;
};
