// The house-ad network's records in the server's SQLite database: every fill it answered
// (ad_fills) and every event the game reported for one (ad_events). AdNetwork calls it from
// httplib's worker threads; calls take the store's lock. Prepared statements only.
#pragma once

#include <mutex>
#include <string>

struct sqlite3;

class AdStore {
public:
    struct Fill {
        std::string id;  // 32 hex digits
        std::string format, unit, app, placement, creativeId;
    };
    enum class EventResult { Stored, UnknownFill, Failed };

    AdStore() = default;
    ~AdStore();
    AdStore(const AdStore&) = delete;
    AdStore& operator=(const AdStore&) = delete;

    // Opens (creating when absent) the database and the two tables. False with a message.
    bool Open(const std::string& path, std::string& error);

    bool AddFill(const Fill& fill);
    EventResult AddEvent(const std::string& fillId, const std::string& event);

    // For tests and operators: counts of rows.
    int FillCount();
    int EventCount();

private:
    int Count(const char* sql);

    sqlite3* _db = nullptr;
    std::mutex _lock;
};
