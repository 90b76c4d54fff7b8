// The server's one way to its database: opened from --db (a SQLite file path, or a
// postgresql:// URL), connections leased from a small pool, each statement written once
// with $1..$N placeholders and run on either engine. Values reach SQL only as parameters.
#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace db {

enum class Engine { Sqlite, Postgres };

// Bytes stored as a BLOB (SQLite) or BYTEA (PostgreSQL).
struct Blob {
    std::string_view bytes;
};
// A statement parameter: NULL, an integer, a real, a text or bytes. Texts and bytes are
// borrowed: they must outlive the Run call.
using Param = std::variant<std::nullptr_t, long long, double, std::string_view, Blob>;

// What a statement answered: its rows (every value held as text; bytes as their raw bytes)
// or why it failed. Rows are read by index, in the order of the SELECT list.
class Result {
public:
    bool ok() const { return _ok; }
    const std::string& error() const { return _error; }
    // The statement broke a UNIQUE or PRIMARY KEY constraint (a lost race of two inserts).
    bool uniqueViolation() const { return _uniqueViolation; }
    // The engine gave up on the transaction (PostgreSQL serialization failure or deadlock,
    // SQLite busy past its time-out): running the whole transaction again may succeed.
    bool retryable() const { return _retryable; }

    int rows() const { return static_cast<int>(_cells.size() / (_columns ? _columns : 1)); }
    int columns() const { return static_cast<int>(_columns); }
    // Rows changed by an INSERT, UPDATE or DELETE.
    long long affected() const { return _affected; }

    bool IsNull(int row, int col) const;
    long long Int(int row, int col) const;  // 0 for NULL or not a number
    double Real(int row, int col) const;    // 0 for NULL or not a number
    const std::string& Text(int row, int col) const;  // "" for NULL; a blob's raw bytes

    // For the back ends.
    static Result Failure(std::string error, bool uniqueViolation = false, bool retryable = false);
    void SetColumns(std::size_t n) { _columns = n; }
    void AddCell(std::string value, bool null);
    void SetAffected(long long n) { _affected = n; }

private:
    struct Cell {
        std::string value;
        bool null = false;
    };
    const Cell* At(int row, int col) const;

    bool _ok = true;
    bool _uniqueViolation = false;
    bool _retryable = false;
    std::string _error;
    std::size_t _columns = 0;
    std::vector<Cell> _cells;
    long long _affected = 0;
};

// One connection of the pool. Not shared between threads while leased.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Engine engine() const = 0;

    // One statement with $1..$N placeholders (never inside quotes). Results of a SELECT or
    // of INSERT/UPDATE ... RETURNING come back as rows.
    virtual Result Run(std::string_view sql, const std::vector<Param>& params) = 0;
    Result Run(std::string_view sql, std::initializer_list<Param> params = {}) {
        return Run(sql, std::vector<Param>(params));
    }
    // Several statements without parameters, for schema changes.
    virtual Result Script(std::string_view sql) = 0;

    // A transaction that writes (SQLite: BEGIN IMMEDIATE, so two writers never deadlock on
    // the upgrade from a read lock).
    virtual Result Begin() = 0;
    virtual Result Commit() = 0;
    virtual Result Rollback() = 0;
    // False once the connection is broken (the pool then replaces it).
    virtual bool healthy() const = 0;
};

class Database;

// A connection leased from the pool for one piece of work, handed back when it goes out
// of scope. Empty (false) when no connection could be made.
class Lease {
public:
    Lease() = default;
    Lease(Database* owner, std::unique_ptr<Connection> connection);
    ~Lease();
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    explicit operator bool() const { return _connection != nullptr; }
    Connection& operator*() const { return *_connection; }
    Connection* operator->() const { return _connection.get(); }

private:
    void Release();

    Database* _owner = nullptr;
    std::unique_ptr<Connection> _connection;
};

// Runs body(connection) inside a write transaction, again (a few times) when the engine
// reports a retryable failure; body returns false to roll back. True when it committed.
// body must not keep anything from a failed attempt.
template <typename Body>
bool InTransaction(Connection& c, Body&& body, int attempts = 5) {
    for (int i = 0; i < attempts; ++i) {
        const Result begun = c.Begin();
        if (!begun.ok()) {
            if (begun.retryable()) continue;
            return false;
        }
        bool retry = false;
        if (body(c, retry) && c.Commit().ok()) return true;
        c.Rollback();
        if (!retry) return false;
    }
    return false;
}

class Database {
public:
    // The default size of a PostgreSQL replica's pool; SQLite keeps one writer connection.
    static constexpr int DEFAULT_CONNECTIONS = 8;

    virtual ~Database() = default;

    // target: "postgresql://..." or "postgres://..." (a libpq connection URL) for
    // PostgreSQL, anything else a SQLite file path (made when absent). Connects once to
    // check it can; null with a message (never the password) otherwise.
    static std::unique_ptr<Database> Open(const std::string& target, std::string& error,
                                          int connections = DEFAULT_CONNECTIONS);
    // The URL or path with any password replaced by "***", for messages and logs.
    static std::string Redacted(const std::string& target);

    virtual Engine engine() const = 0;
    // Waits for a free connection (making one when the pool has room); an empty lease when
    // the database cannot be reached.
    Lease Acquire() { return Acquire(std::chrono::milliseconds::max()); }
    // The same, giving up (an empty lease) after wait: for the health check.
    virtual Lease Acquire(std::chrono::milliseconds wait) = 0;

protected:
    friend class Lease;
    virtual void GiveBack(std::unique_ptr<Connection> connection) = 0;
};

}  // namespace db
