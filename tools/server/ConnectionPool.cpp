#include "ConnectionPool.h"

namespace db {

std::unique_ptr<Connection> ConnectionPool::Take(std::chrono::milliseconds wait) {
    const bool forever = wait == std::chrono::milliseconds::max();
    const auto deadline = std::chrono::steady_clock::now() + (forever ? std::chrono::milliseconds(0) : wait);
    std::unique_lock<std::mutex> guard(_lock);
    for (;;) {
        while (!_idle.empty()) {
            std::unique_ptr<Connection> c = std::move(_idle.back());
            _idle.pop_back();
            if (c->healthy()) return c;
            --_open;  // broken while idle: dropped, its slot free for a new one
        }
        if (_open < _capacity) {
            ++_open;
            guard.unlock();
            std::unique_ptr<Connection> c = _make();
            if (c) return c;
            guard.lock();
            --_open;
            _freed.notify_one();
            return nullptr;
        }
        if (forever) {
            _freed.wait(guard);
        } else if (_freed.wait_until(guard, deadline) == std::cv_status::timeout && _idle.empty() && _open >= _capacity) {
            return nullptr;
        }
    }
}

void ConnectionPool::Return(std::unique_ptr<Connection> connection) {
    std::unique_ptr<Connection> broken;  // closed outside the lock
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (connection && connection->healthy()) {
            _idle.push_back(std::move(connection));
        } else {
            broken = std::move(connection);
            --_open;
        }
    }
    _freed.notify_one();
}

void ConnectionPool::Adopt(std::unique_ptr<Connection> connection) {
    if (!connection) return;
    std::lock_guard<std::mutex> guard(_lock);
    ++_open;
    _idle.push_back(std::move(connection));
}

}  // namespace db
