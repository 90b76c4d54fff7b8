// The server's stores and schema on both back ends, in this process: migrations from an
// empty database and from one made by the server before versions were kept (its rows
// kept), uploads racing from several "replicas" (separate db::Database objects on one
// database), the board's reads answered from its index, and the health check.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "HealthCheck.h"
#include "IdentityStore.h"
#include "LeaderboardStore.h"
#include "Migrations.h"
#include "support/TestDatabase.h"

namespace {

using namespace std::chrono_literals;

// The tables the server made before its schema had versions, exactly as it made them on
// SQLite (three stores, each with its own part).
constexpr const char* SQLITE_SCHEMA_BEFORE_VERSIONS =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS players ("
    "  facebook_id TEXT PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  head TEXT NOT NULL DEFAULT '',"
    "  grade INTEGER NOT NULL,"
    "  level TEXT NOT NULL,"
    "  country TEXT NOT NULL,"
    "  achieved INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS players_order ON players (grade DESC, achieved ASC);"
    "CREATE TABLE IF NOT EXISTS events ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  received_at INTEGER NOT NULL,"
    "  query TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS event_params ("
    "  event_id INTEGER NOT NULL REFERENCES events (id),"
    "  position INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  value TEXT NOT NULL);"
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS ad_fills ("
    "  id TEXT PRIMARY KEY,"
    "  filled_at INTEGER NOT NULL,"
    "  format TEXT NOT NULL,"
    "  unit TEXT NOT NULL,"
    "  app TEXT NOT NULL,"
    "  placement TEXT NOT NULL,"
    "  creative_id TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS ad_events ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  fill_id TEXT NOT NULL REFERENCES ad_fills (id),"
    "  event TEXT NOT NULL,"
    "  received_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS ad_events_fill ON ad_events (fill_id);"
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS accounts ("
    "  user_id TEXT PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  name_key TEXT NOT NULL UNIQUE,"
    "  code_hash TEXT NOT NULL,"
    "  demo INTEGER NOT NULL DEFAULT 0,"
    "  created_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS access_tokens ("
    "  token_hash TEXT PRIMARY KEY,"
    "  user_id TEXT NOT NULL REFERENCES accounts (user_id),"
    "  created_at INTEGER NOT NULL);";

// Rows such a database holds: three players (two tied at 700, reached in the order b, c),
// an account with a device, two statistics events and an ad fill with its event.
constexpr const char* ROWS_BEFORE_VERSIONS =
    "INSERT INTO players VALUES ('a', 'Ann', '', 900, '12', 'France', 3);"
    "INSERT INTO players VALUES ('b', 'Bea', 'http://pictures.example/b.png', 700, '9', 'Spain', 5);"
    "INSERT INTO players VALUES ('c', 'Cid', '', 700, '8', 'Chile', 8);"
    "INSERT INTO accounts VALUES ('0123456789abcdef0123456789abcdef', 'Ann', 'ann', 'hash', 0, 1700000000);"
    "INSERT INTO access_tokens VALUES ('tokenhash', '0123456789abcdef0123456789abcdef', 1700000000);"
    "INSERT INTO events (received_at, query) VALUES (1700000001, 'mid=1&type=x');"
    "INSERT INTO event_params VALUES (1, 0, 'mid', '1');"
    "INSERT INTO event_params VALUES (1, 1, 'type', 'x');"
    "INSERT INTO events (received_at, query) VALUES (1700000002, 'mid=2');"
    "INSERT INTO event_params VALUES (2, 0, 'mid', '2');"
    "INSERT INTO ad_fills VALUES ('f1', 1700000003, 'native', 'u', 'app', 'game_over', 'top-ten');"
    "INSERT INTO ad_events (fill_id, event, received_at) VALUES ('f1', 'impression', 1700000004);";

// Runs each test once per back end. SetUp leaves the database without a schema, so a test that
// needs tables first calls Migrations::Apply or MakeVersionOne. Tests that play two replicas open
// a second db::Database from the same store.
class ServerDatabaseTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        // With no cluster URL set, a store that cannot be made skips the test; with one set it is
        // a failure. Both macros return from SetUp, and googletest then leaves the test body out.
        if (!store.Make(GetParam())) {
            if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
            FAIL() << store.error();
        }
        database = store.Open();
        ASSERT_TRUE(database);
    }

    // A database as the server made it before versions: on SQLite with its very DDL, on
    // PostgreSQL (which it never ran on) with the first step alone.
    void MakeVersionOne() {
        // The old SQLite script has no schema_version table, so Apply later finds the tables
        // present but no version recorded. On PostgreSQL, stopping at step 1 records version 1.
        if (GetParam() == db::Engine::Sqlite) {
            const db::Result made = database->Acquire()->Script(SQLITE_SCHEMA_BEFORE_VERSIONS);
            ASSERT_TRUE(made.ok()) << made.error();
        } else {
            std::string error;
            ASSERT_TRUE(Migrations::Apply(*database, error, 1)) << error;
        }
        // The event_params rows name event ids 1 and 2 outright, while the events rows let the
        // database number them. That holds only on a fresh database, where numbering starts at 1.
        const db::Result rows = database->Acquire()->Script(ROWS_BEFORE_VERSIONS);
        ASSERT_TRUE(rows.ok()) << rows.error();
    }

    // The integer in the first column of the first row, so the query must yield a row, as COUNT
    // and MAX do. The lease is a temporary that ends with its statement; the result is read after
    // that.
    long long One(const char* sql) {
        const db::Result r = database->Acquire()->Run(sql);
        EXPECT_TRUE(r.ok()) << sql << ": " << r.error();
        return r.Int(0, 0);
    }
    // The first column of every row as text, in the order the query gives. Callers that compare
    // with a fixed list therefore need an ORDER BY, and numbers are compared as strings such as
    // "1".
    std::vector<std::string> Column(const char* sql) {
        const db::Result r = database->Acquire()->Run(sql);
        EXPECT_TRUE(r.ok()) << sql << ": " << r.error();
        std::vector<std::string> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.Text(i, 0));
        return out;
    }
    // Each applied version once, in order.
    std::vector<std::string> Versions() { return Column("SELECT version FROM schema_version ORDER BY version"); }
    // What Versions() must return once all steps are applied: "1" up to Latest(), as text.
    // Comparing whole lists catches a missing version as well as one recorded twice.
    static std::vector<std::string> AllVersions() {
        std::vector<std::string> v;
        for (int i = 1; i <= Migrations::Latest(); ++i) v.push_back(std::to_string(i));
        return v;
    }
    // Registers a fresh account and returns its user id; the schema must be in place. The counter
    // makes the names "Player 0", "Player 1" and so on, because a repeated name would be answered
    // with Taken. It is not synchronised, so call it from the test's own thread.
    std::string Account() {
        IdentityStore identity(*database);
        IdentityStore::Account account;
        std::string token;
        EXPECT_EQ(identity.Create("Player " + std::to_string(_accounts++), false, account, &token, nullptr), IdentityStore::Result::Ok);
        return account.userId;
    }

    // Declared before database so that it is destroyed after it: the connections opened from the
    // store go first.
    TestDatabase store;
    std::unique_ptr<db::Database> database;

private:
    // Starts at 0 in every test, since googletest builds a new fixture object for each.
    int _accounts = 0;
};

TEST_P(ServerDatabaseTest, AnEmptyDatabaseGetsEveryVersionOnce) {
    std::string error;
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    EXPECT_EQ(Migrations::Version(*database->Acquire()), Migrations::Latest());
    EXPECT_EQ(Versions(), AllVersions());
    // The count also proves that the table exists, since One() reports a query that fails.
    for (const char* table : {"players", "events", "event_params", "ad_fills", "ad_events", "accounts", "access_tokens"}) {
        EXPECT_EQ(One((std::string("SELECT COUNT(*) FROM ") + table).c_str()), 0) << table;
    }
    // Starting again changes nothing.
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    EXPECT_EQ(Versions(), AllVersions());
}

TEST_P(ServerDatabaseTest, AVersionOneDatabaseIsBroughtUpToDateWithItsRows) {
    MakeVersionOne();
    // PostgreSQL is left out because MakeVersionOne has already recorded version 1 there.
    if (GetParam() == db::Engine::Sqlite) {
        EXPECT_EQ(Migrations::Version(*database->Acquire()), 0) << "the old server kept no version";
    }
    std::string error;
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    // Both back ends must end with the same list, so on SQLite version 1 is recorded too, although
    // its tables were there before Apply ran.
    EXPECT_EQ(Versions(), AllVersions());

    LeaderboardStore board(*database);
    std::vector<PersonInfo> top;
    ASSERT_TRUE(board.TopTen(top));
    ASSERT_EQ(top.size(), 3u);
    // Ann leads with 900. Bea and Cid tie at 700 and are ordered by achieved, 5 before 8, so this
    // also shows that the column kept its values.
    const char* order[] = {"Ann", "Bea", "Cid"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(top[static_cast<std::size_t>(i)].name, order[i]);
    EXPECT_EQ(top[1].head, "http://pictures.example/b.png");
    EXPECT_EQ(top[1].level, "9");
    EXPECT_EQ(board.EventCount(), 2);
    EXPECT_EQ(Column("SELECT value FROM event_params WHERE event_id = 1 ORDER BY position"), (std::vector<std::string>{"1", "x"}));
    // The join finds a row only if the ad event still points at its fill after the migration.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ad_events JOIN ad_fills ON ad_fills.id = fill_id WHERE creative_id = 'top-ten'"), 1);
    IdentityStore identity(*database);
    IdentityStore::Account ann;
    EXPECT_EQ(identity.FindById("0123456789abcdef0123456789abcdef", ann), IdentityStore::Result::Ok);
    EXPECT_EQ(ann.name, "Ann");

    // New rows continue after the old ones: a tie goes behind both old 700s, and event
    // ids do not collide with the old.
    const std::string newcomer = Account();
    // One grade of 900 and two of 700 stand ahead, which makes the rank 4. The newcomer's place in
    // the order reached must come after Cid's 8, or it would pass one of the old rows.
    EXPECT_EQ(board.Upload(newcomer, 700, "1", "Peru"), 4);
    ASSERT_TRUE(board.AddEvent("mid=3", {{"mid", "3"}}));
    EXPECT_EQ(One("SELECT MAX(id) FROM events"), 3);
    ASSERT_TRUE(board.TopTen(top));
    EXPECT_EQ(top[3].facebookId, newcomer);
}

TEST_P(ServerDatabaseTest, ADatabaseOfANewerServerIsRefused) {
    std::string error;
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    // Stands in for a later server having migrated this database: the recorded version is one
    // above the highest this code knows.
    ASSERT_TRUE(database->Acquire()
                    ->Run("INSERT INTO schema_version (version, applied_at) VALUES ($1, 0)", {static_cast<long long>(Migrations::Latest() + 1)})
                    .ok());
    // Apply must return false and say why, rather than treat a version above Latest() as up to
    // date.
    EXPECT_FALSE(Migrations::Apply(*database, error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// Eight threads, split evenly over two pools, send 30 grades each for one player. In round i
// thread t sends 1000 + 8i + t, so round 2 of thread 3 sends 1019 and the highest of all is 1239.
// Level and country are derived from the grade, so a row mixed from two uploads shows.
TEST_P(ServerDatabaseTest, UploadsRacingFromTwoReplicasKeepTheHigherGrade) {
    std::string error;
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    auto second = store.Open();  // another server process's pool on the same database
    ASSERT_TRUE(second);
    const std::string player = Account();
    LeaderboardStore boards[] = {LeaderboardStore(*database), LeaderboardStore(*second)};
    constexpr int THREADS = 8, UPLOADS = 30;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < UPLOADS; ++i) {
                // Every thread's grades interleave; the best of all is 1000 + THREADS * UPLOADS - 1.
                const int grade = 1000 + i * THREADS + t;
                // Upload answers with the player's rank. There is one player on the board, so it
                // must be 1 even when the grade sent is below the one already stored.
                if (boards[t % 2].Upload(player, grade, std::to_string(grade), "C" + std::to_string(grade)) != 1) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    std::vector<PersonInfo> top;
    ASSERT_TRUE(boards[0].TopTen(top));
    // Racing first uploads must end in one row for the player, not several.
    ASSERT_EQ(top.size(), 1u);
    const int best = 1000 + THREADS * UPLOADS - 1;
    EXPECT_EQ(top[0].grade, best);
    // The level and country are the ones sent with that grade, not a later lower upload's.
    EXPECT_EQ(top[0].level, std::to_string(best));
    EXPECT_EQ(top[0].country, "C" + std::to_string(best));
}

TEST_P(ServerDatabaseTest, EqualGradesRacingGetDistinctPlacesInTheOrderReached) {
    std::string error;
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    auto second = store.Open();
    ASSERT_TRUE(second);
    constexpr int PLAYERS = 12;
    std::vector<std::string> ids;
    // All accounts are made before the threads start, because Account() changes the fixture's
    // counter without a lock.
    for (int i = 0; i < PLAYERS; ++i) ids.push_back(Account());
    LeaderboardStore boards[] = {LeaderboardStore(*database), LeaderboardStore(*second)};
    std::vector<int> ranks(PLAYERS, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < PLAYERS; ++i) {
        // Each thread writes its own element of a vector sized beforehand, so no lock is needed;
        // the ranks are read after the joins.
        threads.emplace_back([&, i] { ranks[static_cast<std::size_t>(i)] = boards[i % 2].Upload(ids[static_cast<std::size_t>(i)], 500, "1", "X"); });
    }
    for (auto& t : threads) t.join();
    // No two players share a place: each answer is a rank of its own among 1..PLAYERS
    // (two replicas drawing MAX(achieved)+1 at once would both answer the same).
    std::vector<int> sorted = ranks;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < PLAYERS; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i + 1) << "ranks answered";
    // The stored order must be free of ties as well, not just the ranks answered: 12 players, 12
    // values of achieved.
    EXPECT_EQ(One("SELECT COUNT(DISTINCT achieved) FROM players"), PLAYERS);
    // A later upload of the same grade goes behind all of them.
    const std::string late = Account();
    EXPECT_EQ(boards[0].Upload(late, 500, "1", "X"), PLAYERS + 1);
}

// Six threads on two pools ask for the same new name in each of 15 rounds. One must win and five
// must hear Taken, giving 15 and 75 in total. A lost race reported as Failure would be counted
// apart and fail the test.
TEST_P(ServerDatabaseTest, ANameRegisteredAtOnceByTwoReplicasGoesToOneAndTheOthersHearTaken) {
    std::string error;
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    auto second = store.Open();
    ASSERT_TRUE(second);
    IdentityStore stores[] = {IdentityStore(*database), IdentityStore(*second)};
    constexpr int ROUNDS = 15, THREADS = 6;
    int ok = 0, taken = 0, failed = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<IdentityStore::Result> results(THREADS);
        // Start gate: each thread counts itself in and spins until all six are there, so that the
        // Create calls overlap. It is made anew for each round.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < THREADS) std::this_thread::yield();  // all at once
                IdentityStore::Account account;
                std::string token, code;
                results[static_cast<std::size_t>(t)] =
                    stores[t % 2].Create("Racer " + std::to_string(round), false, account, &token, &code);
            });
        }
        for (auto& t : threads) t.join();
        for (IdentityStore::Result r : results) {
            // A comparison adds 1 when true and 0 when false.
            ok += r == IdentityStore::Result::Ok;
            taken += r == IdentityStore::Result::Taken;
            failed += r == IdentityStore::Result::Failure;
        }
    }
    EXPECT_EQ(ok, ROUNDS);
    EXPECT_EQ(taken, ROUNDS * (THREADS - 1));
    EXPECT_EQ(failed, 0);
}

TEST_P(ServerDatabaseTest, TheBoardIsReadFromItsIndex) {
    std::string error;
    ASSERT_TRUE(Migrations::Apply(*database, error)) << error;
    // One lease is kept for both queries because the SET below belongs to a PostgreSQL session; a
    // different connection would plan without it.
    auto c = database->Acquire();
    std::vector<std::string> plans;
    for (const char* query : {LeaderboardStore::RANK_QUERY, LeaderboardStore::TOP_QUERY}) {
        // The number of values bound must match the query's placeholders, so the second is added
        // only when the text contains $2.
        const bool two = std::string(query).find("$2") != std::string::npos;
        std::vector<db::Param> params = {500LL};
        if (two) params.push_back(7LL);
        std::string plan;
        if (GetParam() == db::Engine::Sqlite) {
            const db::Result r = c->Run(std::string("EXPLAIN QUERY PLAN ") + query, params);
            ASSERT_TRUE(r.ok()) << r.error();
            // The fourth column of EXPLAIN QUERY PLAN holds the readable step. The newline added
            // here ends each step, which the next check relies on.
            for (int i = 0; i < r.rows(); ++i) plan += r.Text(i, 3) + "\n";
            // Matches just a bare table scan. A walk along the index reads "SCAN players USING
            // INDEX ..." and is allowed, as the newline does not follow the table name there.
            EXPECT_EQ(plan.find("SCAN players\n"), std::string::npos) << plan;
            // SQLite names a temporary B-tree when it has to sort rows itself, which would mean
            // that the index does not supply the order.
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        } else {
            // A small table is cheaper to scan; forbid that to see whether the index serves.
            ASSERT_TRUE(c->Script("SET enable_seqscan = off").ok());
            const db::Result r = c->Run(std::string("EXPLAIN ") + query, params);
            ASSERT_TRUE(r.ok()) << r.error();
            for (int i = 0; i < r.rows(); ++i) plan += r.Text(i, 0) + "\n";
            // The setting only makes sequential scans look very costly. If no index could serve
            // the query, the plan would still show one and fail here.
            EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << plan;
            EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
        }
        EXPECT_NE(plan.find("players_order"), std::string::npos) << query << "\n" << plan;
    }
}

// No migration is applied first, so the check has to answer on a database without the server's
// tables.
TEST_P(ServerDatabaseTest, HealthIsOkOnlyWhileAConnectionAnswers) {
    HealthCheck health(*database);
    const HealthCheck::Answer ok = health.Check();
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"status":"ok"})");
    // Every connection of the pool held by requests that do not finish.
    std::vector<db::Lease> held;
    // Takes connections until a wait of 200 ms yields an empty lease, which tests false and ends
    // the loop. This drains the pool whatever its size.
    for (db::Lease l; (l = database->Acquire(200ms));) held.push_back(std::move(l));
    ASSERT_FALSE(held.empty());
    const auto start = std::chrono::steady_clock::now();
    const HealthCheck::Answer busy = health.Check();
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body, R"({"status":"unavailable"})");
    // With no connection to be had, Check must give up by its own limit; the extra second allows
    // for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, HealthCheck::LIMIT + 1s);
    // Dropping the leases gives the connections back, and the same HealthCheck object must then
    // answer 200 again.
    held.clear();
    EXPECT_EQ(health.Check().status, 200);
}

// The back end's name becomes the suffix of each test's name. Googletest requires these suffixes
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, ServerDatabaseTest, ::testing::Values(db::Engine::Sqlite, db::Engine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
