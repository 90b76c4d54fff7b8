// The embedded back end: one SQLite file in WAL mode with a busy time-out, so other
// processes on the same file wait instead of failing. The pool holds one connection, the
// file's single writer: requests of this process take turns, which SQLite would impose
// on writers anyway. Statements are prepared once per connection and kept.
#pragma once

#include <memory>
#include <string>

#include "ConnectionPool.h"
#include "Database.h"

namespace db {

class SqliteDatabase : public Database {
public:
    // How long a statement waits for another process's write lock before failing (retryable).
    static constexpr int BUSY_TIMEOUT_MS = 5000;

    // Opens (making when absent) the file; null with a message otherwise.
    static std::unique_ptr<SqliteDatabase> Open(const std::string& path, std::string& error);

    Engine engine() const override { return Engine::Sqlite; }
    using Database::Acquire;
    Lease Acquire(std::chrono::milliseconds wait) override;

protected:
    void GiveBack(std::unique_ptr<Connection> connection) override;

private:
    explicit SqliteDatabase(std::string path);

    std::string _path;
    ConnectionPool _pool;
};

}  // namespace db
