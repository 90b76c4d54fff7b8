// The load generator against real servers: a short, slow run on one SQLite server whose
// count check passes, the check failing on a planted duplicate or loss, latency counted
// from the scheduled time when the server is slow, and (with PELMORA_TEST_POSTGRES) two
// replicas on PostgreSQL, one killed mid-run, losing nothing that was answered.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/LoadProcess.h"
#include "support/LoopbackServer.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

namespace {

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str(), nullptr, false);
}

long long Status(const nlohmann::json& kind, const char* status) {
    const auto& s = kind["statuses"];
    return s.contains(status) ? s[status].get<long long>() : 0;
}

std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// Slow enough for a loaded two-core machine under the sanitizers, busy enough to send
// every kind of request, with races for the same player.
std::vector<std::string> ShortLoad(const std::vector<int>& ports, double seconds) {
    std::vector<std::string> args;
    for (int p : ports) {
        args.push_back("--target");
        args.push_back(Url(p));
    }
    std::vector<std::string> rest = {"--rate", "60", "--seconds", std::to_string(seconds), "--players", "6",
                                     "--connections", "8", "--race", "50", "--seed", "7"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

bool Exec(const std::string& dbFile, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(dbFile.c_str(), &db) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (message) {
        ADD_FAILURE() << message;
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return ok;
}

const nlohmann::json* Finding(const nlohmann::json& report, const std::string& kind) {
    for (const auto& f : report["check"]["findings"]) {
        if (f["kind"] == kind) return &f;
    }
    return nullptr;
}

// One short run on SQLite, its ledger kept, the server stopped so the file is whole.
class LoadOnSqlite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        ServerProcess server;
        ASSERT_TRUE(server.Start({"--db", dir->File("load.db")}, dir->File("server.err")));
        std::vector<std::string> args = ShortLoad({server.port}, 2);
        for (const char* a : {"--check-db"}) args.push_back(a);
        args.push_back(dir->File("load.db"));
        args.insert(args.end(), {"--ledger", dir->File("ledger.json"), "--json", dir->File("report.json")});
        exitCode = LoadProcess::Run(args, dir->File("load.out"), *(output = new std::string));
        server.Terminate();
        server.WaitExit();
    }
    static void TearDownTestSuite() {
        delete dir;
        delete output;
    }
    static TempDir* dir;
    static std::string* output;
    static int exitCode;
};
TempDir* LoadOnSqlite::dir = nullptr;
std::string* LoadOnSqlite::output = nullptr;
int LoadOnSqlite::exitCode = -1;

TEST_F(LoadOnSqlite, SendsEveryKindAndFindsEachStoredOnce) {
    ASSERT_EQ(exitCode, 0) << *output;
    const nlohmann::json report = ReadJson(dir->File("report.json"));
    ASSERT_TRUE(report.is_object()) << *output;
    EXPECT_EQ(report["errors"], 0) << *output;
    for (const char* kind : {"event", "upload", "anon", "topten", "ad", "config", "ad_event", "register"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(report["kinds"].contains(kind)) << *output;
        const auto& k = report["kinds"][kind];
        EXPECT_GT(k["sent"].get<long long>(), 0);
        EXPECT_EQ(Status(k, "200"), k["sent"].get<long long>());
    }
    EXPECT_EQ(report["check"]["passed"], true);
    const nlohmann::json* events = Finding(report, "events");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ((*events)["answered"], report["kinds"]["event"]["sent"]);
    EXPECT_EQ((*events)["storedAsAnswered"], (*events)["answered"]);
    const nlohmann::json* grades = Finding(report, "grades");
    ASSERT_NE(grades, nullptr);
    EXPECT_GT((*grades)["answered"].get<int>(), 0);
    EXPECT_EQ((*grades)["storedAsAnswered"], (*grades)["answered"]);
    EXPECT_NE(output->find("check passed"), std::string::npos) << *output;
    EXPECT_NE(output->find("summary rate=60.0 achieved="), std::string::npos) << *output;
}

// Each fault planted in a copy of the run's database must fail the check, by name.
TEST_F(LoadOnSqlite, CheckFailsOnAPlantedDuplicateOrLoss) {
    ASSERT_EQ(exitCode, 0) << *output;
    // The first event of the run that carries a marker, and the first identity's row.
    const std::string firstEvent = "(SELECT MIN(event_id) FROM event_params WHERE name = 'marker')";
    const std::string firstPlayer =
        "(SELECT facebook_id FROM players WHERE facebook_id IN (SELECT user_id FROM accounts) LIMIT 1)";
    struct Case {
        const char* name;
        std::string sql;
        const char* kind;
        const char* field;
    };
    const Case cases[] = {
        {"an event stored twice",
         "INSERT INTO events(id, received_at, query) SELECT (SELECT MAX(id) + 1 FROM events), received_at, query "
         "FROM events WHERE id = " + firstEvent + ";"
         "INSERT INTO event_params(event_id, position, name, value) SELECT (SELECT MAX(id) FROM events), position, "
         "name, value FROM event_params WHERE event_id = " + firstEvent + ";",
         "events", "duplicated"},
        {"an event lost", "DELETE FROM event_params WHERE event_id = " + firstEvent + ";", "events", "lost"},
        {"a grade below the best answered", "UPDATE players SET grade = grade - 1 WHERE facebook_id = " + firstPlayer + ";",
         "grades", "lost"},
        {"an identity's row lost", "DELETE FROM players WHERE facebook_id = " + firstPlayer + ";", "grades", "lost"},
        {"an anonymous upload stored",
         "INSERT INTO players(facebook_id, name, head, grade, level, country, achieved) SELECT 'planted', '', '', 5, "
         "'1', value, 0 FROM event_params WHERE name = 'marker' LIMIT 1;"
         "UPDATE players SET country = replace(country, '-e', '-a') WHERE facebook_id = 'planted';",
         "anonymous uploads", "unexpected"},
        {"an ad event lost", "DELETE FROM ad_events WHERE id = (SELECT MIN(id) FROM ad_events);", "ad events", "lost"},
        {"an ad event stored twice",
         "INSERT INTO ad_events(fill_id, event, received_at) SELECT fill_id, event, received_at FROM ad_events "
         "WHERE id = (SELECT MIN(id) FROM ad_events);",
         "ad events", "duplicated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir->File("planted.db");
        std::filesystem::copy_file(dir->File("load.db"), copy, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(Exec(copy, c.sql));
        std::string out;
        const int code = LoadProcess::Run({"--check-db", copy, "--ledger", dir->File("ledger.json"), "--json",
                                           dir->File("planted.json")},
                                          dir->File("planted.out"), out);
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find("check FAILED"), std::string::npos) << out;
        const nlohmann::json report = ReadJson(dir->File("planted.json"));
        const nlohmann::json* f = Finding(report, c.kind);
        ASSERT_NE(f, nullptr) << out;
        EXPECT_EQ((*f)[c.field], 1) << out;
    }
    // The untouched database still passes when checked again.
    std::string out;
    EXPECT_EQ(LoadProcess::Run({"--check-db", dir->File("load.db"), "--ledger", dir->File("ledger.json")},
                               dir->File("again.out"), out),
              0)
        << out;
}

// A server that takes 100 ms per answer, one connection, 20 requests a second: the
// requests queue in the generator, and the latency from the scheduled time must show it
// where the latency from the send does not.
TEST(LoadGeneratorTest, LatencyCountsFromTheScheduledTime) {
    LoopbackServer slow;
    slow.http().Get("/config", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res.set_content("{}", "application/json");
    });
    ASSERT_TRUE(slow.Start());
    TempDir dir;
    std::string out;
    ASSERT_EQ(LoadProcess::Run({"--target", Url(slow.port()), "--rate", "20", "--seconds", "0.5", "--players", "0",
                                "--connections", "1", "--mix", "config=1", "--json", dir.File("r.json")},
                               dir.File("out"), out),
              0)
        << out;
    const nlohmann::json r = ReadJson(dir.File("r.json"));
    const auto& overall = r["overall"];
    EXPECT_EQ(overall["sent"], 10) << out;
    EXPECT_GE(overall["latencyMsFromSent"]["p50"].get<double>(), 95) << out;
    // The last request was due at 0.45 s and could not leave before 0.9 s.
    EXPECT_GE(overall["latencyMsFromScheduled"]["max"].get<double>(), 450) << out;
    EXPECT_LT(r["achieved"].get<double>(), 20) << out;
    slow.Stop();
}

TEST(LoadGeneratorTest, RefusesBadOptionsWithAMessage) {
    TempDir dir;
    const std::string target = "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort());
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "give at least one --target"},
        {{"--target", "ftp://127.0.0.1:1"}, "--target: bad value"},
        {{"--target", target, "--rate", "0"}, "--rate: bad value"},
        {{"--target", target, "--mix", "event=1,bogus=2"}, "unknown kind \"bogus\""},
        {{"--target", target, "--mix", "event=0"}, "every weight is 0"},
        {{"--target", target, "--mix", "event=1,event=2"}, "event given twice"},
        {{"--target", target, "--mix", "event=x"}, "not a whole number"},
        {{"--target", target, "--players", "0"}, "need --players 1 or more"},
        {{"--check-db", dir.File("x.db"), "--ledger", dir.File("none.json")}, "cannot read the ledger"},
        {{"--target", target, "--seconds"}, "missing value"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(LoadProcess::Run(c.args, dir.File("out"), out), 2) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // Nobody listening: registration fails and nothing is timed.
    std::string out;
    EXPECT_EQ(LoadProcess::Run({"--target", target, "--players", "2", "--seconds", "1"}, dir.File("out"), out), 2);
    EXPECT_NE(out.find("registering player"), std::string::npos) << out;
}

// Two replicas on one PostgreSQL database, one killed with SIGKILL a second into the run:
// what it had not answered fails as transport errors, the other keeps answering, and the
// check finds everything answered 200 stored exactly once.
TEST(LoadOnPostgres, AReplicaKilledMidRunLosesNothingAnswered) {
    if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
    TestDatabase database;
    ASSERT_TRUE(database.Make(db::Engine::Postgres)) << database.error();
    const TempDir& dir = database.dir();
    ServerProcess survivor, victim;
    ASSERT_TRUE(survivor.Start({"--db", database.target()}, dir.File("survivor.err")));
    ASSERT_TRUE(victim.Start({"--db", database.target()}, dir.File("victim.err")));
    std::vector<std::string> args = ShortLoad({survivor.port, victim.port}, 3);
    args.insert(args.end(), {"--check-db", database.target(), "--json", dir.File("report.json")});
    LoadProcess load;
    ASSERT_TRUE(load.Start(args, dir.File("load.out")));
    // Registration is over (it needs both replicas) once the run announces itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (load.Output().find("players registered") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    victim.Kill();
    const int code = load.Wait();
    const std::string out = load.Output();
    ASSERT_EQ(code, 0) << out;
    const nlohmann::json report = ReadJson(dir.File("report.json"));
    EXPECT_EQ(report["check"]["passed"], true) << out;
    const auto& overall = report["overall"];
    EXPECT_GT(Status(overall, "none"), 0) << out;
    EXPECT_GT(Status(overall, "200"), 0) << out;
    // Every failure is the dead replica's: no answer at all, never an error status.
    long long transport = 0;
    for (const auto& [name, n] : overall["errors"].items()) {
        EXPECT_EQ(name.rfind("transport: ", 0), 0u) << name << "\n" << out;
        transport += n.get<long long>();
    }
    EXPECT_EQ(transport, Status(overall, "none")) << out;
    const nlohmann::json* events = Finding(report, "events");
    ASSERT_NE(events, nullptr) << out;
    EXPECT_EQ((*events)["answered"], Status(report["kinds"]["event"], "200")) << out;
    EXPECT_EQ((*events)["lost"], 0) << out;
    EXPECT_EQ((*events)["storedAsAnswered"], (*events)["answered"]) << out;
}

}  // namespace
