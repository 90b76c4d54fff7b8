/*
 * Writes fills and their events to the database and counts them. Each call leases its own
 * connection for one statement and keeps no state in between, so an event can be matched to its
 * fill only through the id that AddFill stored.
 */
#include "AdStore.h"

#include <ctime>

// False covers both a missing connection and a failed insert. The time is stamped here in Unix
// seconds.
bool AdStore::AddFill(const Fill& fill) {
    db::Lease c = _db.Acquire();
    if (!c) return false;
    return c->Run("INSERT INTO ad_fills (id, filled_at, format, unit, app, placement, creative_id) "
                  "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                  {std::string_view(fill.id), static_cast<long long>(std::time(nullptr)), std::string_view(fill.format),
                   std::string_view(fill.unit), std::string_view(fill.app), std::string_view(fill.placement),
                   std::string_view(fill.creativeId)})
        .ok();
}

AdStore::EventResult AdStore::AddEvent(const std::string& fillId, const std::string& event) {
    db::Lease c = _db.Acquire();
    if (!c) return EventResult::Failed;
    // One statement, so a fill id that is not stored inserts nothing.
    const db::Result inserted = c->Run("INSERT INTO ad_events (fill_id, event, received_at) "
                                       "SELECT id, CAST($2 AS TEXT), $3 FROM ad_fills WHERE id = $1",
                                       {std::string_view(fillId), std::string_view(event), static_cast<long long>(std::time(nullptr))});
    if (!inserted.ok()) return EventResult::Failed;
    // The affected row count tells the cases apart: one row means the fill existed, zero that no
    // fill has this id.
    return inserted.affected() == 1 ? EventResult::Stored : EventResult::UnknownFill;
}

// The statement must yield one row with the number in its first column. A failure gives -1, so it
// can't be mistaken for an empty table.
int AdStore::Count(const char* sql) {
    db::Lease c = _db.Acquire();
    if (!c) return -1;
    const db::Result r = c->Run(sql);
    return r.ok() && r.rows() == 1 ? static_cast<int>(r.Int(0, 0)) : -1;
}

int AdStore::FillCount() { return Count("SELECT COUNT(*) FROM ad_fills"); }
int AdStore::EventCount() { return Count("SELECT COUNT(*) FROM ad_events"); }
