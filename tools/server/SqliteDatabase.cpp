/*
 * Runs the server's SQL on a local SQLite file behind the same interface as the PostgreSQL back
 * end. Open makes the first connection, switches the file to WAL and gives the connection to a
 * pool of one, so leases within the process take turns. Run prepares each SQL text once, keeps the
 * statement for the connection's life, binds the "$N" values and copies the rows into a Result.
 * GiveBack rolls back an open transaction before the connection returns to the pool.
 */
#include "SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_map>

namespace db {

namespace {

// The extended code tells a unique or primary key clash from other constraint failures. The low
// byte is the basic code, so variants count as busy too: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xFF is 5, SQLITE_BUSY.
Result Failure(sqlite3* db, const std::string& what) {
    const int code = sqlite3_extended_errcode(db);
    const bool unique = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
    const bool busy = (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
    return Result::Failure(what + ": " + sqlite3_errmsg(db), unique, busy);
}

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : _db(db) {}
    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [sql, stmt] : _prepared) sqlite3_finalize(stmt);
        sqlite3_close(_db);
    }

    Engine engine() const override { return Engine::Sqlite; }
    bool healthy() const override { return _db != nullptr && !_broken; }
    // Autocommit is off from a BEGIN until its COMMIT or ROLLBACK.
    bool InTransaction() const { return sqlite3_get_autocommit(_db) == 0; }

    using Connection::Run;
    Result Run(std::string_view sql, const std::vector<Param>& params) override {
        sqlite3_stmt* stmt = Prepare(sql);
        if (!stmt) return Failure(_db, "cannot prepare a statement");
        // Placeholders are SQLite's named "$N" parameters: each name says which value it takes.
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(stmt, i);
            char* end = nullptr;
            // "$2" gives 2 and takes params[1]. A name used twice in the SQL is one parameter to
            // SQLite and is bound once. A nameless "?" gives 0, and "$2x" leaves end on the x;
            // both are refused below.
            const long n = name && name[0] == '$' ? std::strtol(name + 1, &end, 10) : 0;
            if (n < 1 || n > static_cast<long>(params.size()) || (end && *end)) {
                sqlite3_reset(stmt);
                return Result::Failure("a statement's placeholder has no value");
            }
            if (Bind(stmt, i, params[static_cast<std::size_t>(n - 1)]) != SQLITE_OK) {
                sqlite3_reset(stmt);
                return Failure(_db, "cannot bind a value");
            }
        }
        Result result;
        const int columns = sqlite3_column_count(stmt);
        result.SetColumns(static_cast<std::size_t>(columns));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(stmt, c);
                if (type == SQLITE_NULL) {
                    result.AddCell({}, true);
                } else if (type == SQLITE_BLOB) {
                    const void* bytes = sqlite3_column_blob(stmt, c);
                    const int n = sqlite3_column_bytes(stmt, c);
                    // SQLite returns a null pointer for an empty blob, hence the length of 0 in
                    // that case.
                    result.AddCell(std::string(static_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(n) : 0), false);
                } else {
                    // Integers and reals are read as text too, so 7 arrives as "7", in the form
                    // the PostgreSQL side also answers. The length is asked for after the
                    // conversion, which may change it.
                    const unsigned char* text = sqlite3_column_text(stmt, c);
                    const int n = sqlite3_column_bytes(stmt, c);
                    result.AddCell(std::string(reinterpret_cast<const char*>(text), text ? static_cast<std::size_t>(n) : 0), false);
                }
            }
        }
        if (rc != SQLITE_DONE) {
            // The error is taken before the reset, while the failed step is still what the
            // connection reports on.
            Result failed = Failure(_db, "a statement failed");
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            return failed;
        }
        // sqlite3_changes keeps the count of the last write, so after a SELECT it would report an
        // earlier statement's rows.
        if (!sqlite3_stmt_readonly(stmt)) result.SetAffected(sqlite3_changes(_db));
        // The reset ends the statement's hold on the database and readies it for reuse; clearing
        // the bindings drops pointers into the caller's values, which may not outlive this call.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return result;
    }

    Result Script(std::string_view sql) override {
        const std::string text(sql);
        if (sqlite3_exec(_db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return Failure(_db, "a script failed");
        return {};
    }

    // IMMEDIATE takes the write lock at the start, where the busy time-out can wait for it. A
    // plain BEGIN that reads first and writes later can fail as busy in the middle of its work.
    Result Begin() override { return Script("BEGIN IMMEDIATE"); }
    Result Commit() override { return Script("COMMIT"); }
    Result Rollback() override {
        if (!InTransaction()) return {};
        return Script("ROLLBACK");
    }

private:
    // Finds or makes the statement for this exact text. Entries stay until the connection closes,
    // so SQL should carry its values as parameters: values written into the text would add an
    // entry each.
    sqlite3_stmt* Prepare(std::string_view sql) {
        const std::string key(sql);
        const auto found = _prepared.find(key);
        if (found != _prepared.end()) return found->second;
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(_db, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail) !=
            SQLITE_OK) {
            return nullptr;
        }
        if (!stmt) return nullptr;  // only a comment or white space
        if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
            sqlite3_finalize(stmt);  // Run takes one statement; Script takes several
            return nullptr;
        }
        _prepared.emplace(key, stmt);
        return stmt;
    }

    static int Bind(sqlite3_stmt* stmt, int i, const Param& p) {
        if (std::holds_alternative<std::nullptr_t>(p)) return sqlite3_bind_null(stmt, i);
        if (const auto* v = std::get_if<long long>(&p)) return sqlite3_bind_int64(stmt, i, *v);
        if (const auto* v = std::get_if<double>(&p)) return sqlite3_bind_double(stmt, i, *v);
        if (const auto* v = std::get_if<std::string_view>(&p)) {
            // SQLITE_STATIC makes no copy, so the bytes must stay put until Run has finished
            // stepping. A null pointer would bind SQL NULL, so an empty view is bound as "" and
            // stays an empty text; blobs below are treated alike.
            return sqlite3_bind_text64(stmt, i, v->data() ? v->data() : "", v->size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        const Blob& b = std::get<Blob>(p);
        return sqlite3_bind_blob64(stmt, i, b.bytes.data() ? b.bytes.data() : "", b.bytes.size(), SQLITE_STATIC);
    }

    sqlite3* _db;
    bool _broken = false;

public:
    // Ends a transaction a lease left open; a connection that cannot is not reused.
    void Settle() {
        if (InTransaction() && (!Rollback().ok() || InTransaction())) _broken = true;
    }

private:
    std::unordered_map<std::string, sqlite3_stmt*> _prepared;
};

std::unique_ptr<Connection> Connect(const std::string& path, std::string& error) {
    sqlite3* raw = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // once; each connection has one owner, the pool or a lease.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot open the database " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        sqlite3_close(raw);
        return nullptr;
    }
    sqlite3_busy_timeout(raw, SqliteDatabase::BUSY_TIMEOUT_MS);
    // From here the connection object owns the handle, and the early return below closes it.
    auto c = std::make_unique<SqliteConnection>(raw);
    // WAL lets readers of other processes go on while one writes. Switching a new file
    // to it needs the file to itself: servers started together on one new file contend
    // for it, and on a loaded machine one gave up busy. It tries again for as long.
    Result wal = c->Run("PRAGMA journal_mode=WAL");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(SqliteDatabase::BUSY_TIMEOUT_MS);
    // Just busy and locked failures are tried again; any other error ends the loop at once.
    while (!wal.ok() && wal.retryable() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        wal = c->Run("PRAGMA journal_mode=WAL");
    }
    if (!wal.ok()) {
        error = "cannot set up the database " + path + ": " + wal.error();
        return nullptr;
    }
    return c;
}

}  // namespace

// The pool's callback captures this object to reach _path, so the object must stay where it was
// made.
SqliteDatabase::SqliteDatabase(std::string path)
    : _path(std::move(path)), _pool(1, [this] {
          std::string ignored;
          return Connect(_path, ignored);
      }) {}

std::unique_ptr<SqliteDatabase> SqliteDatabase::Open(const std::string& path, std::string& error) {
    std::unique_ptr<Connection> first = Connect(path, error);
    if (!first) return nullptr;
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(path));
    // The connection that proved the file opens is put to use as the pool's one connection instead
    // of being opened again.
    database->_pool.Adopt(std::move(first));
    return database;
}

Lease SqliteDatabase::Acquire(std::chrono::milliseconds wait) {
    std::unique_ptr<Connection> c = _pool.Take(wait);
    // No connection within the wait gives an empty lease, which callers have to check for.
    if (!c) return {};
    return Lease(this, std::move(c));
}

void SqliteDatabase::GiveBack(std::unique_ptr<Connection> connection) {
    // A lease dropped inside a transaction must not hand its half-done work to the next.
    if (connection) static_cast<SqliteConnection*>(connection.get())->Settle();
    _pool.Return(std::move(connection));
}

}  // namespace db
