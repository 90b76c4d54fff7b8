#include "LeaderboardStore.h"

#include <sqlite3.h>

#include <ctime>

#include "SqlStatement.h"
#include "online/EncryptUtil.h"

namespace {

constexpr const char* SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS players ("
    "  facebook_id TEXT PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  head TEXT NOT NULL DEFAULT '',"
    "  grade INTEGER NOT NULL,"
    "  level TEXT NOT NULL,"
    "  country TEXT NOT NULL,"
    "  achieved INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS players_order ON players (grade DESC, achieved ASC);"
    "CREATE TABLE IF NOT EXISTS events ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  received_at INTEGER NOT NULL,"
    "  query TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS event_params ("
    "  event_id INTEGER NOT NULL REFERENCES events (id),"
    "  position INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  value TEXT NOT NULL);";

}  // namespace

LeaderboardStore::~LeaderboardStore() { sqlite3_close(_db); }

bool LeaderboardStore::Open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> guard(_lock);
    _db = SqlStatement::OpenWithSchema(path, SCHEMA, "the database", error);
    return _db != nullptr;
}

bool LeaderboardStore::Exec(const char* sql) { return SqlStatement::Exec(_db, sql); }

int LeaderboardStore::Upload(const std::string& facebookId, int grade, const std::string& level,
                             const std::string& country) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return -1;
    if (facebookId.empty()) {
        SqlStatement rank(_db, "SELECT COUNT(*) FROM players WHERE grade >= ?1");
        rank.Bind(1, static_cast<long long>(grade));
        return rank.Step() == SQLITE_ROW ? static_cast<int>(rank.Int(0)) + 1 : -1;
    }
    if (!Exec("BEGIN IMMEDIATE")) return -1;
    bool ok = true;
    long long bestGrade = grade;
    long long achieved = 0;
    {
        SqlStatement find(_db, "SELECT grade, achieved FROM players WHERE facebook_id = ?1");
        find.Bind(1, facebookId);
        const int rc = find.Step();
        const bool known = rc == SQLITE_ROW;
        ok = known || rc == SQLITE_DONE;
        if (known) {
            bestGrade = find.Int(0);
            achieved = find.Int(1);
        }
        if (ok && (!known || grade > bestGrade)) {
            SqlStatement next(_db, "SELECT COALESCE(MAX(achieved), 0) + 1 FROM players");
            ok = next.Step() == SQLITE_ROW;
            achieved = ok ? next.Int(0) : 0;
            bestGrade = grade;
            if (ok && known) {
                SqlStatement update(_db, "UPDATE players SET grade = ?2, level = ?3, country = ?4, achieved = ?5 "
                                      "WHERE facebook_id = ?1");
                update.Bind(1, facebookId);
                update.Bind(2, static_cast<long long>(grade));
                update.Bind(3, level);
                update.Bind(4, country);
                update.Bind(5, achieved);
                ok = update.Step() == SQLITE_DONE;
            } else if (ok) {
                // No social service here to ask for a name: a stable short one from the id.
                SqlStatement insert(_db, "INSERT INTO players (facebook_id, name, head, grade, level, country, achieved) "
                                      "VALUES (?1, ?2, '', ?3, ?4, ?5, ?6)");
                insert.Bind(1, facebookId);
                insert.Bind(2, "Player " + EncryptUtil::MD5(facebookId).substr(0, 6));
                insert.Bind(3, static_cast<long long>(grade));
                insert.Bind(4, level);
                insert.Bind(5, country);
                insert.Bind(6, achieved);
                ok = insert.Step() == SQLITE_DONE;
            }
        }
    }
    int result = -1;
    if (ok) {
        SqlStatement rank(_db, "SELECT COUNT(*) FROM players WHERE grade > ?1 OR (grade = ?1 AND achieved < ?2)");
        rank.Bind(1, bestGrade);
        rank.Bind(2, achieved);
        ok = rank.Step() == SQLITE_ROW;
        if (ok) result = static_cast<int>(rank.Int(0)) + 1;
    }
    if (!Exec(ok ? "COMMIT" : "ROLLBACK")) {
        Exec("ROLLBACK");
        return -1;
    }
    return ok ? result : -1;
}

bool LeaderboardStore::TopTen(std::vector<PersonInfo>& out) {
    std::lock_guard<std::mutex> guard(_lock);
    out.clear();
    if (!_db) return false;
    SqlStatement top(_db, "SELECT facebook_id, grade, level, country, name, head FROM players "
                       "ORDER BY grade DESC, achieved ASC LIMIT ?1");
    top.Bind(1, static_cast<long long>(TOP_COUNT));
    int rc;
    while ((rc = top.Step()) == SQLITE_ROW) {
        PersonInfo p;
        p.facebookId = top.Text(0);
        p.grade = static_cast<int>(top.Int(1));
        p.level = top.Text(2);
        p.country = top.Text(3);
        p.name = top.Text(4);
        p.head = top.Text(5);
        p.rank = static_cast<int>(out.size()) + 1;
        out.push_back(std::move(p));
    }
    return rc == SQLITE_DONE;
}

bool LeaderboardStore::AddEvent(const std::string& query, const std::vector<std::pair<std::string, std::string>>& params) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db || !Exec("BEGIN IMMEDIATE")) return false;
    bool ok;
    {
        SqlStatement event(_db, "INSERT INTO events (received_at, query) VALUES (?1, ?2)");
        event.Bind(1, static_cast<long long>(std::time(nullptr)));
        event.Bind(2, query);
        ok = event.Step() == SQLITE_DONE;
    }
    const long long id = sqlite3_last_insert_rowid(_db);
    for (std::size_t i = 0; ok && i < params.size(); ++i) {
        SqlStatement param(_db, "INSERT INTO event_params (event_id, position, name, value) VALUES (?1, ?2, ?3, ?4)");
        param.Bind(1, id);
        param.Bind(2, static_cast<long long>(i));
        param.Bind(3, params[i].first);
        param.Bind(4, params[i].second);
        ok = param.Step() == SQLITE_DONE;
    }
    if (!Exec(ok ? "COMMIT" : "ROLLBACK")) {
        Exec("ROLLBACK");
        return false;
    }
    return ok;
}

int LeaderboardStore::Count(const char* sql) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return -1;
    SqlStatement s(_db, sql);
    return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : -1;
}

int LeaderboardStore::PlayerCount() { return Count("SELECT COUNT(*) FROM players"); }
int LeaderboardStore::EventCount() { return Count("SELECT COUNT(*) FROM events"); }
