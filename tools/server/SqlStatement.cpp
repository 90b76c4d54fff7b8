/*
 * Wraps SQLite's prepare, bind, step and read cycle so that a statement is finalized when it goes
 * out of scope. A statement that fails to prepare is logged and left null: its binds then do
 * nothing and Step answers SQLITE_ERROR, so a caller can check once at the end.
 */
#include "SqlStatement.h"

#include <sqlite3.h>

#include "platform/Log.h"

SqlStatement::SqlStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
        Log::Error("pelmora-server: cannot prepare a statement: %s", sqlite3_errmsg(db));
        _stmt = nullptr;
    }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(_stmt); }

void SqlStatement::Bind(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before Step.
    if (_stmt) sqlite3_bind_text(_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void SqlStatement::Bind(int i, long long v) {
    if (_stmt) sqlite3_bind_int64(_stmt, i, v);
}

void SqlStatement::Bind(int i, double v) {
    if (_stmt) sqlite3_bind_double(_stmt, i, v);
}

int SqlStatement::Step() { return _stmt ? sqlite3_step(_stmt) : SQLITE_ERROR; }

long long SqlStatement::Int(int col) const { return sqlite3_column_int64(_stmt, col); }

std::string SqlStatement::Text(int col) const {
    // The text is fetched before its length, since the fetch may convert the value and change its
    // size. NULL reads as an empty string.
    const auto* p = sqlite3_column_text(_stmt, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(_stmt, col)))
             : std::string();
}

bool SqlStatement::Exec(sqlite3* db, const char* sql) {
    SqlStatement s(db, sql);
    return s.Step() == SQLITE_DONE;
}

sqlite3* SqlStatement::OpenWithSchema(const std::string& path, const char* schema, const char* setUpWhat,
                                      std::string& error) {
    sqlite3* db = nullptr;
    // SQLite usually hands out a handle even when opening fails; it carries the message and still
    // has to be closed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "cannot open the database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Set before the schema runs, so the schema too waits up to two seconds for another
    // connection's lock.
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    if (sqlite3_exec(db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = std::string("cannot set up ") + setUpWhat + " " + path + ": " + (message ? message : "unknown error");
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}
