// A fresh, empty database for one test on either back end: a SQLite file in a TempDir, or
// a new database on the PostgreSQL cluster named by PELMORA_TEST_POSTGRES (a libpq URL,
// which ./test.sh sets from tools/pg-cluster.sh), dropped when the object goes.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "Database.h"
#include "support/TempDir.h"

class TestDatabase {
public:
    // The cluster's URL, or empty when none is configured (PostgreSQL tests then skip).
    static std::string ClusterUrl() {
        const char* url = std::getenv("PELMORA_TEST_POSTGRES");
        return url ? url : "";
    }
    static constexpr const char* NO_CLUSTER =
        "no PostgreSQL cluster: set PELMORA_TEST_POSTGRES (./test.sh starts one with tools/pg-cluster.sh)";

    // The URL of the cluster with its database name replaced.
    static std::string WithDatabase(const std::string& url, const std::string& name) {
        const std::size_t scheme = url.find("://");
        if (scheme == std::string::npos) return url;
        const std::size_t query = url.find('?', scheme + 3);
        const std::size_t slash = url.find('/', scheme + 3);
        const std::size_t pathStart = slash != std::string::npos && slash < query ? slash : (query == std::string::npos ? url.size() : query);
        const std::size_t pathEnd = query == std::string::npos ? url.size() : query;
        return url.substr(0, pathStart) + "/" + name + url.substr(pathEnd);
    }

    // Makes the database; false (with why in error()) when it cannot, or when engine is
    // PostgreSQL and no cluster is configured (available() false then).
    bool Make(db::Engine engine) {
        _engine = engine;
        if (engine == db::Engine::Sqlite) {
            _target = _dir.File("pelmora.db");
            return !_dir.path().empty();
        }
        _cluster = ClusterUrl();
        if (_cluster.empty()) {
            _error = NO_CLUSTER;
            return false;
        }
        static std::atomic<int> counter{0};
        // Digits and letters only: a database name cannot be a statement parameter.
        _name = "pelmora_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        auto admin = db::Database::Open(_cluster, _error, 1);
        if (!admin) return false;
        auto c = admin->Acquire();
        c->Script("DROP DATABASE IF EXISTS " + _name + " WITH (FORCE)");
        const db::Result made = c->Script("CREATE DATABASE " + _name);
        if (!made.ok()) {
            _error = made.error();
            _name.clear();
            return false;
        }
        _target = WithDatabase(_cluster, _name);
        return true;
    }
    ~TestDatabase() {
        if (_name.empty()) return;
        std::string error;
        auto admin = db::Database::Open(_cluster, error, 1);
        if (admin) {
            if (auto c = admin->Acquire()) c->Script("DROP DATABASE IF EXISTS " + _name + " WITH (FORCE)");
        }
    }

    // What the server's --db takes, and db::Database::Open.
    const std::string& target() const { return _target; }
    const std::string& error() const { return _error; }
    // The PostgreSQL database's name (empty on SQLite).
    const std::string& name() const { return _name; }
    db::Engine engine() const { return _engine; }
    const TempDir& dir() const { return _dir; }

    std::unique_ptr<db::Database> Open(int connections = db::Database::DEFAULT_CONNECTIONS) const {
        std::string error;
        return db::Database::Open(_target, error, connections);
    }

private:
    TempDir _dir;
    db::Engine _engine = db::Engine::Sqlite;
    std::string _cluster, _name, _target, _error;
};

// For value-parameterised suites: "Sqlite" / "Postgres" in the test names.
inline std::string EngineName(db::Engine e) { return e == db::Engine::Sqlite ? "Sqlite" : "Postgres"; }
