// Several pelmora-server processes on one database, as replicas behind a load balancer:
// they migrate it once when started together, answer for each other's accounts, scores
// and login failures, keep the higher of racing uploads, and report their health. And the two back
// ends give the same answers to the same session of requests.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "Migrations.h"
#include "support/IdentityClient.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

namespace {

class ServerReplicasTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        _saved = BuildSettings::Current();
        BuildSettings::SetCurrent(BuildSettings{});
        if (!database.Make(GetParam())) {
            if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
            FAIL() << database.error();
        }
    }
    void TearDown() override { BuildSettings::SetCurrent(_saved); }

    // Starts count servers on the database at the same moment.
    void StartTogether(std::vector<ServerProcess>& servers) {
        std::vector<std::thread> starting;
        std::vector<int> started(servers.size(), 0);
        for (std::size_t i = 0; i < servers.size(); ++i) {
            starting.emplace_back([&, i] { started[i] = servers[i].Start(database, {}, dir.File("server" + std::to_string(i) + ".log")); });
        }
        for (auto& t : starting) t.join();
        for (std::size_t i = 0; i < servers.size(); ++i) ASSERT_TRUE(started[i]) << "server " << i << ": " << Log(i);
    }
    std::string Log(std::size_t i) const {
        std::ifstream in(dir.File("server" + std::to_string(i) + ".log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static httplib::Result Get(int port, const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(5, 0);
        return client.Get(path);
    }

    TempDir dir;
    TestDatabase database;

private:
    BuildSettings _saved;
};

TEST_P(ServerReplicasTest, ServersStartedTogetherMigrateTheDatabaseOnce) {
    std::vector<ServerProcess> servers(4);
    StartTogether(servers);
    auto opened = database.Open(1);
    ASSERT_TRUE(opened);
    const db::Result versions = opened->Acquire()->Run("SELECT version FROM schema_version ORDER BY version");
    ASSERT_TRUE(versions.ok()) << versions.error();
    ASSERT_EQ(versions.rows(), Migrations::Latest());
    for (int i = 0; i < versions.rows(); ++i) EXPECT_EQ(versions.Int(i, 0), i + 1);
    for (auto& s : servers) {
        const auto health = Get(s.port, "/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
        EXPECT_EQ(health->body, R"({"status":"ok"})");
        EXPECT_EQ(health->get_header_value("Cache-Control"), "no-store");
    }
}

TEST_P(ServerReplicasTest, ReplicasAnswerForEachOthersAccountsAndScores) {
    std::vector<ServerProcess> servers(2);
    StartTogether(servers);
    const IdentityClient a(servers[0].port), b(servers[1].port);
    // An account made on one replica is known to the other: login, token and upload.
    const auto ada = a.Register("Ada");
    ASSERT_FALSE(ada.userId.empty());
    EXPECT_EQ(b.Post("/identity/register", {{"name", "ADA"}}).status, 409) << "the name is taken on every replica";
    const auto me = b.Post("/identity/me", {{"token", ada.accessToken}});
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(IdentityClient::Text(me.body, "userId"), ada.userId);
    const auto login = b.Post("/identity/login", {{"name", "ada"}, {"code", ada.code}});
    ASSERT_EQ(login.status, 200) << login.raw;
    const std::string second = IdentityClient::Text(login.body, "accessToken");

    // Uploads for the one player race through both replicas with both devices' tokens.
    constexpr int THREADS = 6, UPLOADS = 10;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            const IdentityClient& via = t % 2 ? b : a;
            for (int i = 0; i < UPLOADS; ++i) {
                if (via.Upload(ada.userId, t % 3 ? ada.accessToken : second, 100 + i * THREADS + t).status != 200) ++refused;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 0);
    for (const IdentityClient* c : {&a, &b}) {
        const auto top = c->TopTen();
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0].grade, 100 + THREADS * UPLOADS - 1);
        EXPECT_EQ(top[0].name, "Ada");
    }
    // Logging out on one replica ends the token on the other.
    ASSERT_EQ(a.Post("/identity/logout", {{"token", second}}).status, 200);
    EXPECT_EQ(b.Post("/identity/me", {{"token", second}}).status, 401);
}

TEST_P(ServerReplicasTest, OneNameRegisteredAtOnceThroughBothReplicasGoesToOne) {
    std::vector<ServerProcess> servers(2);
    StartTogether(servers);
    constexpr int TRIES = 8;
    std::vector<int> status(TRIES, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < TRIES; ++i) {
        threads.emplace_back([&, i] {
            const IdentityClient via(servers[static_cast<std::size_t>(i % 2)].port);
            // Letter case differs: the names still clash.
            status[static_cast<std::size_t>(i)] = via.Post("/identity/register", {{"name", i % 3 ? "Racer" : "RACER"}}).status;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(status.begin(), status.end(), 200), 1);
    EXPECT_EQ(std::count(status.begin(), status.end(), 409), TRIES - 1) << "the others are told the name is taken, not a failure";
}

TEST_P(ServerReplicasTest, FailedLoginsCountOnEveryReplica) {
    std::vector<ServerProcess> servers(2);
    StartTogether(servers);
    const IdentityClient a(servers[0].port), b(servers[1].port);
    const auto target = a.Register("Target");
    // Five failures spread over both: the sixth try is refused by either, right code or not.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ((i % 2 ? b : a).Post("/identity/login", {{"name", "Target"}, {"code", "WRONG-CODE"}}).status, 401) << i;
    }
    EXPECT_EQ(a.Post("/identity/login", {{"name", "target"}, {"code", target.code}}).status, 429);
    EXPECT_EQ(b.Post("/identity/login", {{"name", "Target"}, {"code", target.code}}).status, 429);
    // A right code on a name with room left is not counted against it.
    const auto other = b.Register("Other");
    for (int i = 0; i < 7; ++i) EXPECT_EQ((i % 2 ? b : a).Post("/identity/login", {{"name", "Other"}, {"code", other.code}}).status, 200) << i;
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerReplicasTest, ::testing::Values(db::Engine::Sqlite, db::Engine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

TEST(ServerHealth, TurnsUnavailableWhenTheDatabaseGoesAndBack) {
    if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
    TestDatabase database;
    ASSERT_TRUE(database.Make(db::Engine::Postgres)) << database.error();
    ServerProcess server;
    ASSERT_TRUE(server.Start(database));
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(10, 0);
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);

    // The database renamed away under the server (its sessions ended): nothing answers.
    const std::string& name = database.name();
    std::string error;
    auto admin = db::Database::Open(TestDatabase::ClusterUrl(), error, 1);
    ASSERT_TRUE(admin) << error;
    auto c = admin->Acquire();
    db::Result renamed;
    // The ended sessions take a moment to go; until then the rename is refused.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(c->Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1", {std::string_view(name)}).ok());
        renamed = c->Script("ALTER DATABASE " + name + " RENAME TO " + name + "_away");
        if (renamed.ok()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(renamed.ok()) << renamed.error();
    health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
    EXPECT_EQ(health->body, R"({"status":"unavailable"})");
    const auto list = IdentityClient(server.port).Leaderboard(R"({"modules":{"getRankList":[]}})");
    EXPECT_EQ(list.status, 500) << list.raw;

    // Back again: the pool makes new connections, no restart needed.
    ASSERT_TRUE(c->Script("ALTER DATABASE " + name + "_away RENAME TO " + name).ok());
    health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_TRUE(server.Running());
}

TEST(ServerOptions, DatabaseProblemsStopTheServerWithoutShowingThePassword) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exit;
    };
    const std::vector<Case> cases = {
        {{"--db", "postgresql://pelmora:Hidden%21Pass@127.0.0.1:1/pelmora?connect_timeout=2"}, 1},
        {{"--db", "postgresql://pelmora@127.0.0.1:1/pelmora?password=HiddenPass&connect_timeout=2"}, 1},
        {{"--db", dir.File("missing-folder/board.db")}, 1},
        {{"--db", dir.File("board.db"), "--db-connections", "0"}, 2},
        {{"--db", dir.File("board.db"), "--db-connections", "101"}, 2},
        {{"--db", dir.File("board.db"), "--db-connections", "many"}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.back());
        ServerProcess refused;
        const std::string log = dir.File("refused.log");
        EXPECT_FALSE(refused.Start(k.args, log));
        EXPECT_EQ(refused.WaitExit(), k.exit);
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    }
}

// One session of the protocol's requests, answered with everything that differs between
// runs (ids, tokens, codes, times, ports) replaced by stable names.
std::vector<std::string> Session(const TestDatabase& database) {
    ServerProcess server;
    if (!server.Start(database)) return {"no server"};
    const IdentityClient c(server.port);
    std::vector<std::string> transcript;
    auto note = [&](const std::string& what, int status, const std::string& body) {
        transcript.push_back(what + " " + std::to_string(status) + " " + body);
    };
    auto post = [&](const std::string& path, const httplib::Params& form) {
        const auto r = c.Post(path, form);
        note(path, r.status, r.raw);
        return r;
    };
    auto upload = [&](const std::string& id, const std::string& token, int grade) {
        const auto r = c.Upload(id, token, grade, std::to_string(grade % 7), "Chile");
        note("upload " + std::to_string(grade), r.status, r.raw);
    };
    std::vector<IdentityClient::Account> players;
    for (const char* name : {"Ada", "Bo", "Cyd", "Dee"}) {
        players.push_back(c.Register(name));
        transcript.push_back(std::string("registered ") + name);
    }
    post("/identity/register", {{"name", "ada"}});
    post("/identity/register", {{"name", " x"}});
    upload(players[0].userId, players[0].accessToken, 300);
    upload(players[1].userId, players[1].accessToken, 500);
    upload(players[2].userId, players[2].accessToken, 300);  // a tie, reached later
    upload(players[0].userId, players[0].accessToken, 200);  // lower: kept as it was
    upload(players[1].userId, players[1].accessToken, 500);  // equal: kept as it was
    upload("", "", 300);                                      // not logged in
    upload(players[3].userId, players[0].accessToken, 900);  // another's token
    upload(players[3].userId, players[3].accessToken, 2147483647);
    const auto list = c.Leaderboard(R"({"modules":{"getRankList":[]}})");
    note("top ten", list.status, list.raw);
    post("/identity/me", {{"token", players[1].accessToken}});
    const auto code = post("/identity/code", {{"token", players[1].accessToken}});
    post("/identity/login", {{"name", "BO"}, {"code", players[1].code}});
    post("/identity/login", {{"name", "bo"}, {"code", IdentityClient::Text(code.body, "code")}});
    post("/identity/logout", {{"token", players[1].accessToken}});
    post("/identity/me", {{"token", players[1].accessToken}});
    const auto stats = c.Get("/pelmora?mid=abc&type=x&action=%27%3b--");
    note("statistics", stats.status, stats.raw);
    const auto fill = c.Get("/ads/fill?format=banner&unit=u&app=a");  // one banner creative: no chance involved
    note("fill", fill.status, fill.raw);
    post("/ads/event", {{"fill", IdentityClient::Text(fill.body, "id")}, {"event", "impression"}});
    post("/ads/event", {{"fill", std::string(32, 'f')}, {"event", "click"}});
    const auto health = c.Get("/health");
    note("health", health.status, health.raw);

    // Volatile parts: every id, token and code by its first appearance; times; the port.
    std::map<std::string, std::string> names;
    const std::regex volatileText(R"([0-9a-f]{64}|[0-9a-f]{32}|[A-Z2-9]{4}-[A-Z2-9]{4}|"t":[0-9]+|127\.0\.0\.1:[0-9]+)");
    for (std::string& line : transcript) {
        std::string out;
        auto begin = std::sregex_iterator(line.begin(), line.end(), volatileText);
        std::size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            const std::string found = it->str();
            out += line.substr(last, static_cast<std::size_t>(it->position()) - last);
            std::string shown;
            if (found.rfind("\"t\":", 0) == 0) {
                shown = "\"t\":TIME";
            } else if (found.rfind("127.0.0.1:", 0) == 0) {
                shown = "HOST";
            } else {
                auto [slot, made] = names.emplace(found, "#" + std::to_string(names.size()));
                shown = slot->second;
            }
            out += shown;
            last = static_cast<std::size_t>(it->position() + it->length());
        }
        line = out + line.substr(last);
    }
    return transcript;
}

TEST(ServerEngines, SqliteAndPostgresGiveTheSameAnswers) {
    if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
    const BuildSettings saved = BuildSettings::Current();
    BuildSettings::SetCurrent(BuildSettings{});
    TestDatabase sqlite, postgres;
    ASSERT_TRUE(sqlite.Make(db::Engine::Sqlite));
    ASSERT_TRUE(postgres.Make(db::Engine::Postgres)) << postgres.error();
    const std::vector<std::string> a = Session(sqlite);
    const std::vector<std::string> b = Session(postgres);
    BuildSettings::SetCurrent(saved);
    ASSERT_GT(a.size(), 20u);
    EXPECT_EQ(a, b);
    // The session did what it meant to: a ranked board with its tie in order.
    std::string top;
    for (const std::string& line : a) {
        if (line.rfind("top ten ", 0) == 0) top = line;
    }
    EXPECT_EQ(top.rfind("top ten 200 ", 0), 0u) << top;
    EXPECT_LT(top.find("\"Ada\""), top.find("\"Cyd\"")) << top;
}

}  // namespace
