#include "AdStore.h"

#include <sqlite3.h>

#include <ctime>

#include "SqlStatement.h"

namespace {

constexpr const char* SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS ad_fills ("
    "  id TEXT PRIMARY KEY,"
    "  filled_at INTEGER NOT NULL,"
    "  format TEXT NOT NULL,"
    "  unit TEXT NOT NULL,"
    "  app TEXT NOT NULL,"
    "  placement TEXT NOT NULL,"
    "  creative_id TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ad_events ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  fill_id TEXT NOT NULL REFERENCES ad_fills (id),"
    "  event TEXT NOT NULL,"
    "  received_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS ad_events_fill ON ad_events (fill_id);";

}  // namespace

AdStore::~AdStore() { sqlite3_close(_db); }

bool AdStore::Open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> guard(_lock);
    _db = SqlStatement::OpenWithSchema(path, SCHEMA, "the ad tables in", error);
    return _db != nullptr;
}

bool AdStore::AddFill(const Fill& fill) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return false;
    SqlStatement insert(_db, "INSERT INTO ad_fills (id, filled_at, format, unit, app, placement, creative_id) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, fill.id);
    insert.Bind(2, static_cast<long long>(std::time(nullptr)));
    insert.Bind(3, fill.format);
    insert.Bind(4, fill.unit);
    insert.Bind(5, fill.app);
    insert.Bind(6, fill.placement);
    insert.Bind(7, fill.creativeId);
    return insert.Step() == SQLITE_DONE;
}

AdStore::EventResult AdStore::AddEvent(const std::string& fillId, const std::string& event) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return EventResult::Failed;
    // One statement, so a fill id that is not stored inserts nothing.
    SqlStatement insert(_db, "INSERT INTO ad_events (fill_id, event, received_at) "
                             "SELECT id, ?2, ?3 FROM ad_fills WHERE id = ?1");
    insert.Bind(1, fillId);
    insert.Bind(2, event);
    insert.Bind(3, static_cast<long long>(std::time(nullptr)));
    if (insert.Step() != SQLITE_DONE) return EventResult::Failed;
    return sqlite3_changes(_db) == 1 ? EventResult::Stored : EventResult::UnknownFill;
}

int AdStore::Count(const char* sql) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return -1;
    SqlStatement s(_db, sql);
    return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : -1;
}

int AdStore::FillCount() { return Count("SELECT COUNT(*) FROM ad_fills"); }
int AdStore::EventCount() { return Count("SELECT COUNT(*) FROM ad_events"); }
