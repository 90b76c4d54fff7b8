// The connections of one Database: idle ones handed out first, new ones made through the
// back end's factory while the pool has room, broken ones dropped on return so the next
// Acquire makes a fresh one. Shared by SqliteDatabase and PostgresDatabase.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Database.h"

namespace db {

class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    ConnectionPool(int capacity, Factory make) : _capacity(capacity < 1 ? 1 : capacity), _make(std::move(make)) {}

    // An idle or new connection, or null when none could be made or wait ran out.
    std::unique_ptr<Connection> Take(std::chrono::milliseconds wait);
    // A connection coming back from its lease; kept when healthy.
    void Return(std::unique_ptr<Connection> connection);
    // Seeds the pool with a connection made elsewhere (the one Open checked with).
    void Adopt(std::unique_ptr<Connection> connection);

    int capacity() const { return _capacity; }

private:
    const int _capacity;
    Factory _make;
    std::mutex _lock;
    std::condition_variable _freed;
    std::vector<std::unique_ptr<Connection>> _idle;
    int _open = 0;  // idle plus leased plus being made
};

}  // namespace db
