// A db::Database in front of a real one that counts the statements run through it and can
// be made to fail: all of them (the database is down) or those containing a piece of SQL.
// For tests of what the server does when its database misbehaves.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Database.h"

class FlakyDatabase : public db::Database {
public:
    explicit FlakyDatabase(std::unique_ptr<db::Database> inner) : _inner(std::move(inner)) {}

    db::Engine engine() const override { return _inner->engine(); }
    using db::Database::Acquire;
    db::Lease Acquire(std::chrono::milliseconds wait) override {
        if (down) return {};
        db::Lease lease = _inner->Acquire(wait);
        if (!lease) return {};
        return db::Lease(this, std::make_unique<Wrapped>(*this, std::move(lease)));
    }

    // Statements run whose text starts with prefix (e.g. "SELECT").
    int Count(std::string_view prefix) {
        std::lock_guard<std::mutex> guard(_lock);
        int n = 0;
        for (const auto& s : _statements) n += s.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    // Statements containing piece fail from now on; empty: none.
    void FailOn(std::string piece) {
        std::lock_guard<std::mutex> guard(_lock);
        _failOn = std::move(piece);
    }

    std::atomic<bool> down{false};

protected:
    void GiveBack(std::unique_ptr<db::Connection>) override {}  // the wrapper hands back the real lease

private:
    class Wrapped : public db::Connection {
    public:
        Wrapped(FlakyDatabase& owner, db::Lease lease) : _owner(owner), _lease(std::move(lease)) {}
        db::Engine engine() const override { return _lease->engine(); }
        db::Result Run(std::string_view sql, const std::vector<db::Param>& params) override {
            if (_owner.Fails(sql)) return db::Result::Failure("the test's database is down");
            return _lease->Run(sql, params);
        }
        db::Result Script(std::string_view sql) override {
            if (_owner.Fails(sql)) return db::Result::Failure("the test's database is down");
            return _lease->Script(sql);
        }
        db::Result Begin() override {
            return _owner.Fails("BEGIN") ? db::Result::Failure("the test's database is down") : _lease->Begin();
        }
        db::Result Commit() override {
            return _owner.Fails("COMMIT") ? db::Result::Failure("the test's database is down") : _lease->Commit();
        }
        db::Result Rollback() override { return _lease->Rollback(); }
        bool healthy() const override { return _lease->healthy(); }

    private:
        FlakyDatabase& _owner;
        db::Lease _lease;
    };

    bool Fails(std::string_view sql) {
        std::lock_guard<std::mutex> guard(_lock);
        _statements.emplace_back(sql);
        return down || (!_failOn.empty() && sql.find(_failOn) != std::string_view::npos);
    }

    std::unique_ptr<db::Database> _inner;
    std::mutex _lock;
    std::vector<std::string> _statements;
    std::string _failOn;
};
