// db::Database on both back ends: values through parameters, errors, transactions, the
// pool (leases, waits, broken connections) and what messages may say about a URL.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Database.h"
#include "support/TestDatabase.h"

namespace {

using namespace std::chrono_literals;

class DatabaseTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        if (!store.Make(GetParam())) {
            if (GetParam() == db::Engine::Postgres && TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
            FAIL() << store.error();
        }
        database = store.Open(2);
        ASSERT_TRUE(database);
        auto c = database->Acquire();
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->Script(GetParam() == db::Engine::Sqlite
                                  ? "CREATE TABLE t (k TEXT PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB)"
                                  : "CREATE TABLE t (k TEXT PRIMARY KEY, i BIGINT, r DOUBLE PRECISION, s TEXT, b BYTEA)")
                        .ok());
    }

    long long Count() {
        auto c = database->Acquire();
        return c->Run("SELECT COUNT(*) FROM t").Int(0, 0);
    }

    TestDatabase store;
    std::unique_ptr<db::Database> database;
};

TEST_P(DatabaseTest, ValuesComeBackAsTheyWentIn) {
    const std::string bytes("\0\x01\xff\x80'\"\\x00", 10);
    struct Case {
        const char* key;
        db::Param i, r, s, b;
        long long wantInt;
        double wantReal;
        std::string wantText, wantBytes;
    };
    const Case cases[] = {
        {"plain", 42LL, 1.5, std::string_view("hello"), db::Blob{"abc"}, 42, 1.5, "hello", "abc"},
        {"extremes", 9223372036854775807LL, -0.000125, std::string_view("O'Brien \"quoted\" $1 ?"), db::Blob{bytes}, 9223372036854775807LL,
         -0.000125, "O'Brien \"quoted\" $1 ?", bytes},
        {"negative", -9223372036854775807LL - 1, 1e300, std::string_view("Léa Müller ✓"), db::Blob{""}, -9223372036854775807LL - 1, 1e300,
         "Léa Müller ✓", ""},
        {"empty", 0LL, 0.0, std::string_view(""), db::Blob{std::string_view("\0", 1)}, 0, 0.0, "", std::string("\0", 1)},
    };
    auto c = database->Acquire();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const db::Result put = c->Run("INSERT INTO t (k, i, r, s, b) VALUES ($1, $2, $3, $4, $5)", {std::string_view(k.key), k.i, k.r, k.s, k.b});
        ASSERT_TRUE(put.ok()) << put.error();
        EXPECT_EQ(put.affected(), 1);
        const db::Result got = c->Run("SELECT i, r, s, b FROM t WHERE k = $1", {std::string_view(k.key)});
        ASSERT_TRUE(got.ok()) << got.error();
        ASSERT_EQ(got.rows(), 1);
        ASSERT_EQ(got.columns(), 4);
        EXPECT_EQ(got.Int(0, 0), k.wantInt);
        EXPECT_DOUBLE_EQ(got.Real(0, 1), k.wantReal);
        EXPECT_EQ(got.Text(0, 2), k.wantText);
        EXPECT_EQ(got.Text(0, 3), k.wantBytes);
        EXPECT_FALSE(got.IsNull(0, 2));
    }
}

TEST_P(DatabaseTest, NullsAndCellsOutsideTheResultReadAsEmpty) {
    auto c = database->Acquire();
    ASSERT_TRUE(c->Run("INSERT INTO t (k, i, r, s, b) VALUES ($1, $2, $3, $4, $5)", {std::string_view("n"), nullptr, nullptr, nullptr, nullptr}).ok());
    const db::Result got = c->Run("SELECT i, r, s, b FROM t");
    ASSERT_EQ(got.rows(), 1);
    for (int col = 0; col < 4; ++col) EXPECT_TRUE(got.IsNull(0, col)) << col;
    EXPECT_EQ(got.Int(0, 0), 0);
    EXPECT_EQ(got.Text(0, 2), "");
    // Past the last row or column: defaults, never a read out of bounds.
    EXPECT_TRUE(got.IsNull(1, 0));
    EXPECT_TRUE(got.IsNull(0, 4));
    EXPECT_EQ(got.Int(-1, 0), 0);
    EXPECT_EQ(got.Text(5, 5), "");
    const db::Result none = c->Run("SELECT i FROM t WHERE k = $1", {std::string_view("absent")});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.rows(), 0);
    EXPECT_EQ(none.columns(), 1);
}

TEST_P(DatabaseTest, PlaceholdersAreNumberedNotPositional) {
    auto c = database->Acquire();
    // $2 before $1, and $1 twice: each number takes its own value.
    ASSERT_TRUE(c->Run("INSERT INTO t (s, k, i) VALUES ($2, $1, $3)", {std::string_view("key"), std::string_view("text"), 7LL}).ok());
    const db::Result got = c->Run("SELECT s FROM t WHERE k = $1 AND i = $2 AND k = $1", {std::string_view("key"), 7LL});
    ASSERT_EQ(got.rows(), 1);
    EXPECT_EQ(got.Text(0, 0), "text");
    // A placeholder without a value is a failed statement, not a crash or a silent NULL.
    EXPECT_FALSE(c->Run("SELECT s FROM t WHERE k = $1 AND i = $2", {std::string_view("key")}).ok());
}

TEST_P(DatabaseTest, ChangesAreCountedAndReturned) {
    auto c = database->Acquire();
    for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(c->Run("INSERT INTO t (k, i) VALUES ($1, 1)", {std::string_view(k)}).ok());
    const db::Result updated = c->Run("UPDATE t SET i = i + $1 WHERE k <> $2", {10LL, std::string_view("a")});
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_EQ(updated.affected(), 2);
    const db::Result none = c->Run("UPDATE t SET i = 0 WHERE k = $1", {std::string_view("absent")});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.affected(), 0);
    const db::Result returned = c->Run("UPDATE t SET i = i * 2 WHERE k = $1 RETURNING i", {std::string_view("b")});
    ASSERT_TRUE(returned.ok()) << returned.error();
    ASSERT_EQ(returned.rows(), 1);
    EXPECT_EQ(returned.Int(0, 0), 22);
}

TEST_P(DatabaseTest, ErrorsSayWhatKindTheyAre) {
    auto c = database->Acquire();
    ASSERT_TRUE(c->Run("INSERT INTO t (k) VALUES ($1)", {std::string_view("dup")}).ok());
    const db::Result twice = c->Run("INSERT INTO t (k) VALUES ($1)", {std::string_view("dup")});
    EXPECT_FALSE(twice.ok());
    EXPECT_TRUE(twice.uniqueViolation());
    EXPECT_FALSE(twice.retryable());
    EXPECT_FALSE(twice.error().empty());
    for (const char* bad : {"SELECT nonsense FROM nowhere", "NOT SQL AT ALL"}) {
        const db::Result r = c->Run(bad);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_FALSE(r.uniqueViolation()) << bad;
        EXPECT_FALSE(r.error().empty()) << bad;
    }
    // The connection is still usable after its failures.
    EXPECT_TRUE(c->healthy());
    EXPECT_EQ(c->Run("SELECT COUNT(*) FROM t").Int(0, 0), 1);
}

TEST_P(DatabaseTest, TransactionsCommitOrLeaveNothing) {
    {
        auto c = database->Acquire();
        const bool committed = db::InTransaction(*c, [](db::Connection& t, bool&) {
            return t.Run("INSERT INTO t (k) VALUES ('one')").ok() && t.Run("INSERT INTO t (k) VALUES ('two')").ok();
        });
        EXPECT_TRUE(committed);
        // A body that fails half-way: the first insert goes too.
        const bool failed = db::InTransaction(*c, [](db::Connection& t, bool&) {
            return t.Run("INSERT INTO t (k) VALUES ('three')").ok() && t.Run("INSERT INTO t (k) VALUES ('one')").ok();
        });
        EXPECT_FALSE(failed);
    }
    EXPECT_EQ(Count(), 2);
}

TEST_P(DatabaseTest, ARetriedTransactionRunsAgainFromTheStart) {
    int attempts = 0;
    auto c = database->Acquire();
    const bool committed = db::InTransaction(*c, [&](db::Connection& t, bool& retry) {
        ++attempts;
        if (!t.Run("INSERT INTO t (k) VALUES ('x')").ok()) return false;
        retry = attempts < 3;  // as if the engine had reported a serialization failure
        return !retry;
    });
    EXPECT_TRUE(committed);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(c->Run("SELECT COUNT(*) FROM t").Int(0, 0), 1);
}

TEST_P(DatabaseTest, ALeaseGivenBackInsideATransactionLeavesNothingOpen) {
    {
        auto c = database->Acquire();
        ASSERT_TRUE(c->Begin().ok());
        ASSERT_TRUE(c->Run("INSERT INTO t (k) VALUES ('half')").ok());
    }  // dropped without Commit or Rollback
    auto c = database->Acquire();
    EXPECT_EQ(c->Run("SELECT COUNT(*) FROM t").Int(0, 0), 0);
    // Not stuck inside the old transaction: a new one begins and commits.
    ASSERT_TRUE(c->Begin().ok());
    ASSERT_TRUE(c->Run("INSERT INTO t (k) VALUES ('whole')").ok());
    ASSERT_TRUE(c->Commit().ok());
    EXPECT_EQ(c->Run("SELECT COUNT(*) FROM t").Int(0, 0), 1);
}

TEST_P(DatabaseTest, AFullPoolMakesAcquireWaitAndGiveUpAfterItsTime) {
    std::vector<db::Lease> held;
    const int capacity = GetParam() == db::Engine::Sqlite ? 1 : 2;
    for (int i = 0; i < capacity; ++i) {
        held.push_back(database->Acquire(1s));
        ASSERT_TRUE(held.back());
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(database->Acquire(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
    // One handed back from another thread wakes a waiter.
    std::thread giver([&] {
        std::this_thread::sleep_for(50ms);
        held.pop_back();
    });
    EXPECT_TRUE(database->Acquire(5s));
    giver.join();
}

TEST_P(DatabaseTest, ManyThreadsShareThePool) {
    constexpr int THREADS = 8, ROWS = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < ROWS; ++i) {
                auto c = database->Acquire();
                const std::string key = std::to_string(t) + "-" + std::to_string(i);
                if (!c || !c->Run("INSERT INTO t (k, i) VALUES ($1, $2)", {std::string_view(key), static_cast<long long>(i)}).ok()) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Count(), THREADS * ROWS);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseTest, ::testing::Values(db::Engine::Sqlite, db::Engine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

TEST(DatabaseOpen, ABrokenPostgresConnectionIsReplaced) {
    TestDatabase store;
    if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
    ASSERT_TRUE(store.Make(db::Engine::Postgres)) << store.error();
    auto database = store.Open(1);
    ASSERT_TRUE(database);
    {
        auto c = database->Acquire();
        // The server ends this very session, as a restart or a network cut would.
        c->Run("SELECT pg_terminate_backend(pg_backend_pid())");
        EXPECT_FALSE(c->Run("SELECT 1").ok());
        EXPECT_FALSE(c->healthy());
    }
    auto c = database->Acquire(5s);
    ASSERT_TRUE(c);
    const db::Result r = c->Run("SELECT 1");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.Int(0, 0), 1);
}

TEST(DatabaseOpen, AnIdleConnectionTheServerEndedIsNotHandedOut) {
    TestDatabase store;
    if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
    ASSERT_TRUE(store.Make(db::Engine::Postgres)) << store.error();
    auto database = store.Open(1);
    ASSERT_TRUE(database);
    const std::string pid = database->Acquire()->Run("SELECT pg_backend_pid()").Text(0, 0);
    // Ended from another session while it sits in the pool, as a server restart would.
    std::string error;
    auto admin = db::Database::Open(TestDatabase::ClusterUrl(), error, 1);
    ASSERT_TRUE(admin) << error;
    ASSERT_TRUE(admin->Acquire()->Run("SELECT pg_terminate_backend(CAST($1 AS INTEGER), 5000)", {std::string_view(pid)}).ok());
    // The first statement after it already works: no request pays for the dead connection.
    auto c = database->Acquire(5s);
    ASSERT_TRUE(c);
    const db::Result r = c->Run("SELECT pg_backend_pid()");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_NE(r.Text(0, 0), pid);
}

TEST(DatabaseOpen, FailuresAreReportedWithoutThePassword) {
    TempDir dir;
    struct Case {
        std::string target;
    };
    const Case cases[] = {
        {"postgresql://pelmora:s3cretPass@127.0.0.1:1/none?connect_timeout=2"},
        {"postgresql://pelmora@127.0.0.1:1/none?password=s3cretPass&connect_timeout=2"},
        {dir.File("no-such-folder/pelmora.db")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(db::Database::Redacted(k.target));
        std::string error;
        EXPECT_FALSE(db::Database::Open(k.target, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("s3cretPass"), std::string::npos) << error;
    }
}

TEST(DatabaseOpen, RedactedHidesOnlyThePassword) {
    struct Case {
        const char* target;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://user:pw@host:5432/db", "postgresql://user:***@host:5432/db"},
        {"postgres://user:p%40ss@host/db?sslmode=require", "postgres://user:***@host/db?sslmode=require"},
        {"postgresql://user@host/db?password=pw&sslmode=require", "postgresql://user@host/db?password=***&sslmode=require"},
        {"postgresql://user@/db?host=/tmp/x&password=pw", "postgresql://user@/db?host=/tmp/x&password=***"},
        {"postgresql://user@host/db", "postgresql://user@host/db"},
        {"postgresql:///db?host=/run/postgresql", "postgresql:///db?host=/run/postgresql"},
        {"scores.db", "scores.db"},
        {"/var/lib/pelmora/a:b@c.db", "/var/lib/pelmora/a:b@c.db"},
    };
    for (const Case& k : cases) EXPECT_EQ(db::Database::Redacted(k.target), k.shown) << k.target;
}

TEST(DatabaseOpen, TheTargetPicksTheEngine) {
    TempDir dir;
    std::string error;
    auto sqlite = db::Database::Open(dir.File("a.db"), error);
    ASSERT_TRUE(sqlite) << error;
    EXPECT_EQ(sqlite->engine(), db::Engine::Sqlite);
    EXPECT_EQ(sqlite->Acquire()->engine(), db::Engine::Sqlite);
    if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
    auto postgres = db::Database::Open(TestDatabase::ClusterUrl(), error);
    ASSERT_TRUE(postgres) << error;
    EXPECT_EQ(postgres->engine(), db::Engine::Postgres);
}

}  // namespace
