// A prepared SQLite statement that finalizes itself, shared by the server's two stores
// (LeaderboardStore, AdStore). Binds are 1-based as in SQLite; values only ever reach SQL
// through binds.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool ok() const { return _stmt != nullptr; }
    void Bind(int i, const std::string& s);
    void Bind(int i, long long v);
    void Bind(int i, double v);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    long long Int(int col) const;
    std::string Text(int col) const;

    // Runs one statement without results; true when it completed.
    static bool Exec(sqlite3* db, const char* sql);

    // Opens (or makes) the database file with a busy time-out, so that several connections
    // can share it, and runs schema; null with a message in error otherwise. setUpWhat
    // names what the schema makes, for that message ("the ad tables in").
    static sqlite3* OpenWithSchema(const std::string& path, const char* schema, const char* setUpWhat, std::string& error);

private:
    sqlite3_stmt* _stmt = nullptr;
};
