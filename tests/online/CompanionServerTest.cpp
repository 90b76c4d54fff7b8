// The companion server as the game meets it: started as a child process on a free
// loopback port with a fresh database (SQLite and PostgreSQL), spoken to by LeaderBoardModel
// and by a raw client. Players with an id upload as accounts registered with the server's
// identity service.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "online/BuildSettings.h"
#include "online/EncryptUtil.h"
#include "online/LeaderBoardModel.h"
#include "support/IdentityClient.h"
#include "support/SceneFixture.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// Runs each test once per database engine. The model is a process-wide singleton and the build
// settings are global, so the fixture puts both back after each test. Members are destroyed in
// reverse order, which ends the server object before the database and folder it uses.
class CompanionServerTest : public SceneFixture, public ::testing::WithParamInterface<db::Engine> {
protected:
    void SetUp() override {
        // Saved before anything that can leave SetUp early: TearDown still runs after a skip or a
        // failure and would otherwise install a blank `_saved`.
        _saved = BuildSettings::Current();
        if (!database.Make(GetParam())) {
            // Having no cluster configured only skips the test, but a database that cannot be made
            // on a configured one is a failure.
            if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
            FAIL() << database.error();
        }
        ASSERT_TRUE(server.Start(database));
        // Must follow Start, because UseSettings writes the server's port into the host.
        UseSettings(BuildSettings{});
        scene.Load();
    }
    void TearDown() override {
        // Listeners left by a test may hold references to its local variables, so they must be
        // gone before the next test uses the shared model.
        model.OnUploadResult.Clear();
        model.SetIdentitySource(nullptr);
        BuildSettings::SetCurrent(_saved);
    }

    void UseSettings(BuildSettings settings) {
        // The settings came in by value, so the caller's object keeps its own host; whatever host
        // it held is replaced by the fixture's server.
        settings.leaderboardHost = "127.0.0.1:" + std::to_string(server.port);
        BuildSettings::SetCurrent(settings);
    }

    template <typename Done>
    bool StepUntil(Done done) {
        return SceneFixture::StepUntil(done, std::chrono::seconds(6));
    }

    // What a callback delivered. `done` tells an answer that reports failure from no answer at
    // all, since `success` is false in both cases.
    struct Outcome {
        bool done = false;
        bool success = false;
        std::string text;
    };
    // The account named "Player <label>" on the server the settings point at, made on first use.
    IdentityClient::Account AccountFor(const std::string& label) {
        const std::string& host = BuildSettings::Current().leaderboardHost;
        const int port = std::stoi(host.substr(host.rfind(':') + 1));
        // An account exists only on the server that registered it, so the port is part of the key:
        // "9000/1001" and "9001/1001" are different players.
        const std::string key = std::to_string(port) + "/" + label;
        auto it = _accounts.find(key);
        if (it == _accounts.end()) {
            it = _accounts.emplace(key, IdentityClient(port).Register("Player " + label)).first;
            EXPECT_FALSE(it->second.userId.empty()) << label;
        }
        return it->second;
    }
    std::string AvatarUrl(const std::string& userId) const {
        return "http://127.0.0.1:" + std::to_string(server.port) + "/identity/avatar/" + userId + ".png";
    }

    // Plays one upload through the game's own path: score and level go into the scene's settings,
    // the account into the model's identity source, and the scene is stepped until the result
    // event fires. On a timeout the expectation fails and the returned Outcome still has `done`
    // false.
    Outcome Upload(const std::string& label, int score, int levelIndex = 0) {
        scene.settings().SetInt("SessionBestScore", score);
        scene.settings().SetInt("CurrentLevelIndex", levelIndex);
        const IdentityClient::Account account = AccountFor(label);
        // The account is captured by value because the source outlives this call. It stays set
        // until another Upload or an explicit reset, so a later direct UpdaloadScore would still
        // be sent as this player.
        model.SetIdentitySource([account] { return LeaderBoardModel::Identity{account.userId, account.accessToken}; });
        Outcome out;
        // Subscribed before the upload starts, so the answer cannot arrive unheard.
        const EventHandle h = model.OnUploadResult.Subscribe([&out](bool ok, const std::string& text) {
            out = {true, ok, text};
        });
        model.UpdaloadScore();
        EXPECT_TRUE(StepUntil([&] { return out.done; })) << "upload of " << label;
        // The listener writes into the local `out`, so it must be removed before this function
        // returns.
        model.OnUploadResult.Unsubscribe(h);
        return out;
    }
    Outcome RankList() {
        Outcome out;
        model.GetRankList([&out](bool ok, const std::string& text) { out = {true, ok, text}; });
        EXPECT_TRUE(StepUntil([&] { return out.done; }));
        return out;
    }

    // A form post with a valid token for whatever data is given.
    httplib::Result PostRaw(const std::string& data, const std::string* tokenOverride = nullptr) {
        const BuildSettings& s = BuildSettings::Current();
        // The token is MD5(prefix + MD5(data) + suffix), built from the current settings. With a
        // valid one, a refusal must come from the data itself; an override lets a test send a
        // wrong one.
        const std::string token =
            tokenOverride ? *tokenOverride : EncryptUtil::MD5(s.tokenPrefix + EncryptUtil::MD5(data) + s.tokenSuffix);
        httplib::Client client("127.0.0.1", server.port);
        // A server that hangs gives an empty Result after five seconds, which the callers'
        // ASSERT_TRUE reports, instead of blocking the run.
        client.set_read_timeout(5, 0);
        return client.Post(("/intf/index?token=" + token).c_str(), httplib::Params{{"data", data}});
    }
    static std::string Encipher(const std::string& json) {
        // DES yields raw bytes, and Base64 turns them into text that a form field can carry.
        return EncryptUtil::Base64Encode(EncryptUtil::EncodeByDES(json));
    }

    TempDir dir;
    TestDatabase database;
    ServerProcess server;
    LeaderBoardModel& model = LeaderBoardModel::Instance();

private:
    BuildSettings _saved;
    // Accounts already registered, so that repeated uploads under one label belong to the same
    // player.
    std::map<std::string, IdentityClient::Account> _accounts;
};

TEST_P(CompanionServerTest, AnUploadIsAcceptedAndRanked) {
    const Outcome first = Upload("1001", 300, 4);
    ASSERT_TRUE(first.success) << first.text;
    EXPECT_EQ(model.GetRating(first.text), 1);
    EXPECT_TRUE(model.IsTopTen(first.text));

    // 500 passes the stored 300 and takes first place; 400 then lands between the two.
    EXPECT_EQ(model.GetRating(Upload("1002", 500).text), 1);
    EXPECT_EQ(model.GetRating(Upload("1003", 400).text), 2);
    // A worse score keeps the best one; a tie goes behind whoever reached it first.
    EXPECT_EQ(model.GetRating(Upload("1002", 10).text), 1);
    EXPECT_EQ(model.GetRating(Upload("1004", 400).text), 3);
    // Not logged in: ranked behind everyone with the same score, and not kept.
    model.SetIdentitySource(nullptr);
    // Stored by now are 500, 400, 400 and 300. An anonymous 300 ties with the last and goes behind
    // it, hence place 5 below.
    scene.settings().SetInt("SessionBestScore", 300);
    Outcome anonymous;
    model.OnUploadResult.Subscribe([&anonymous](bool ok, const std::string& t) { anonymous = {true, ok, t}; });
    model.UpdaloadScore();
    ASSERT_TRUE(StepUntil([&] { return anonymous.done; }));
    EXPECT_EQ(model.GetRating(anonymous.text), 5);

    const auto persons = model.GetPersons(RankList().text);
    ASSERT_TRUE(persons);
    // Four, not five: the anonymous score was ranked but left no row.
    ASSERT_EQ(persons->size(), 4u);
    EXPECT_EQ((*persons)[3].facebookId, AccountFor("1001").userId);
    EXPECT_EQ((*persons)[3].name, "Player 1001");
    // The level travels one higher than its index: player 1001 uploaded with index 4.
    EXPECT_EQ((*persons)[3].level, "5");
    EXPECT_EQ((*persons)[3].grade, 300);
}

TEST_P(CompanionServerTest, TheRankListIsTheTopTenInOrder) {
    // Twelve players, given in a scrambled order; one later improves past everyone.
    const int scores[] = {50, 120, 90, 10, 200, 70, 160, 30, 110, 180, 60, 140};
    // The loop index also serves as level index, and p3 starts with the lowest score, 10.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(Upload("p" + std::to_string(i), scores[i], i).success);
    // Replaces p3's 10 instead of adding a thirteenth entry, so twelve players remain and the ten
    // best leave out 50 and 30.
    ASSERT_TRUE(Upload("p3", 999, 20).success);

    const Outcome list = RankList();
    ASSERT_TRUE(list.success) << list.text;
    const auto persons = model.GetPersons(list.text);
    ASSERT_TRUE(persons);
    ASSERT_EQ(persons->size(), 10u);
    const int expected[] = {999, 200, 180, 160, 140, 120, 110, 90, 70, 60};
    for (int i = 0; i < 10; ++i) {
        const PersonInfo& p = (*persons)[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.grade, expected[i]) << i;
        EXPECT_EQ(p.rank, i + 1);
        EXPECT_EQ(p.accessToken, "") << "access tokens never come back";
        // Name and picture come from the account.
        EXPECT_EQ(p.name.rfind("Player p", 0), 0u) << p.name;
        // Cutting the 7 characters of "Player " leaves the label, so "Player p3" looks up the
        // account of p3 and ties each row's id to its name.
        EXPECT_EQ(p.facebookId, AccountFor(p.name.substr(7)).userId);
        EXPECT_EQ(p.head, AvatarUrl(p.facebookId));
    }
    EXPECT_EQ((*persons)[0].name, "Player p3");
    EXPECT_EQ((*persons)[0].level, "21");
    // Searches the raw answer for the tokens of all twelve players, including the two outside the
    // top ten, so a token under an unexpected field name would be found as well.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(list.text.find(AccountFor("p" + std::to_string(i)).accessToken), std::string::npos);
    }
}

TEST_P(CompanionServerTest, AnUnsubscribedListenerIsNotCalled) {
    scene.settings().SetInt("SessionBestScore", 77);
    int kept = 0, removed = 0;
    // A success counts 1 and a failure 100, so the final check for exactly 1 rules out both a
    // failed upload and a second call.
    model.OnUploadResult.Subscribe([&kept](bool ok, const std::string&) { kept += ok ? 1 : 100; });
    const EventHandle h = model.OnUploadResult.Subscribe([&removed](bool, const std::string&) { ++removed; });
    model.OnUploadResult.Unsubscribe(h);
    model.UpdaloadScore();
    ASSERT_TRUE(StepUntil([&] { return kept > 0; }));
    RankList();  // a later round trip: the upload's answer has surely been handed out
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removed, 0);
}

TEST_P(CompanionServerTest, AWrongTokenIsRejected) {
    // The game built with another token suffix than the server's.
    BuildSettings other;
    // Seven characters, the length a suffix must have, so the two sides differ in value and not in
    // form.
    other.tokenSuffix = "-other-";
    UseSettings(other);
    const Outcome out = Upload("2001", 50);
    EXPECT_FALSE(out.success);
    EXPECT_NE(out.text.find("403"), std::string::npos) << out.text;
    // -1 is the rating for an answer that holds none, as with this refusal.
    EXPECT_EQ(model.GetRating(out.text), -1);

    // Back to the settings the server shares; otherwise the rank list request at the end would be
    // refused too.
    UseSettings(BuildSettings{});
    const std::string payload = Encipher(LeaderBoardModel::RankListJson());
    // A real MD5 digest, just not that of this payload, so the 403 is due to its value and not to
    // a malformed token.
    std::string token = EncryptUtil::MD5("x");
    const auto res = PostRaw(payload, &token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(res->body, R"({"errno":1,"msg":"bad token"})");
    // Nothing of the refused upload was kept.
    EXPECT_EQ(model.GetPersons(RankList().text)->size(), 0u);
}

TEST_P(CompanionServerTest, TheServerReadsTheSameConfigFileAsTheGame) {
    const std::string config = dir.Write("config.json", R"({"desKey":"Zz9-key!","tokenPrefix":"12345678","tokenSuffix":"abcdefg"})");
    // This second server gets a database of its own, since the fixture's server is still running
    // on the first.
    TestDatabase other;
    ASSERT_TRUE(other.Make(GetParam())) << other.error();
    ServerProcess configured;
    ASSERT_TRUE(configured.Start(other, {"--config", config}));
    BuildSettings settings;
    std::string error;
    ASSERT_TRUE(BuildSettings::LoadFile(config, settings, error)) << error;
    settings.leaderboardHost = "127.0.0.1:" + std::to_string(configured.port);
    // Set directly, because UseSettings would put the fixture server's port in place of this one.
    // AccountFor reads the same host, so player 3001 is registered on the configured server.
    BuildSettings::SetCurrent(settings);
    const Outcome out = Upload("3001", 12);
    ASSERT_TRUE(out.success) << out.text;
    EXPECT_EQ(model.GetRating(out.text), 1);
}

TEST_P(CompanionServerTest, BadRequestsGetErrorAnswersAndTheServerStaysUp) {
    // Wraps bare fields in the request envelope: "a":1 becomes
    // {"modules":{"uploadUserInfo":{"a":1}}}.
    auto upload = [](const std::string& fields) { return R"({"modules":{"uploadUserInfo":{)" + fields + "}}}"; };
    struct Case {
        const char* name;
        std::string data;
        int status;
    };
    const IdentityClient::Account ok = AccountFor("ok");
    // Ends in a comma, so whatever is appended must be a further field.
    const std::string okId = R"("facebookId":")" + ok.userId + R"(",)";
    std::string deep = R"({"modules":)";
    // 3000 arrays are opened and none closed, so the parser must refuse deep nesting without
    // exhausting its stack.
    deep.append(3000, '[');
    // 400 stands for data that cannot be read or has bad fields, 403 for an id its access token
    // does not prove, 413 for a body that is too large. The grade cases carry no access token yet
    // expect 400, so field errors take precedence over the account check. The 100000-character id
    // grows by a third in Base64 and meets the size limit, while the 1000-character one is refused
    // as a field. The invalid UTF-8 case needs an ordinary literal, as a raw one would keep \xff
    // as four characters.
    const std::vector<Case> cases = {
        {"empty data", "", 400},
        {"not Base64", "@@@@", 400},
        {"Base64 of a partial block", EncryptUtil::Base64Encode(EncryptUtil::Bytes{1, 2, 3}), 400},
        {"wrong key", EncryptUtil::Base64Encode(EncryptUtil::DES_UTF8("{}", "otherkey")), 400},
        {"not JSON", Encipher("modules=1"), 400},
        {"JSON but not an object", Encipher("[1,2]"), 400},
        {"no modules", Encipher(R"({"getRankList":[]})"), 400},
        {"unknown module", Encipher(R"({"modules":{"deleteAll":[]}})"), 400},
        {"both modules", Encipher(R"({"modules":{"getRankList":[],"uploadUserInfo":{}}})"), 400},
        {"rank list of the wrong type", Encipher(R"({"modules":{"getRankList":"all"}})"), 400},
        {"upload of the wrong type", Encipher(R"({"modules":{"uploadUserInfo":[]}})"), 400},
        {"missing grade", Encipher(upload(R"("facebookId":"9")")), 400},
        {"grade as a number", Encipher(upload(R"("facebookId":"9","grade":5)")), 400},
        {"negative grade", Encipher(upload(R"("facebookId":"9","grade":"-5")")), 400},
        {"grade too big", Encipher(upload(R"("facebookId":"9","grade":"99999999999")")), 400},
        {"long id", Encipher(upload(R"("facebookId":")" + std::string(1000, 'x') + R"(","grade":"5")")), 400},
        {"huge id", Encipher(upload(R"("facebookId":")" + std::string(100000, 'x') + R"(","grade":"5")")), 413},
        {"unterminated nesting", Encipher(deep), 400},
        {"invalid UTF-8 in a field", Encipher(upload("\"facebookId\":\"\xff\xfe\",\"grade\":\"5\"")), 400},
        {"an id without its access token", Encipher(upload(okId + R"("grade":"5")")), 403},
        {"an id with a made-up access token", Encipher(upload(okId + R"("accessToken":"secret","grade":"5")")), 403},
        {"an access token of the wrong type", Encipher(upload(okId + R"("accessToken":7,"grade":"5")")), 400},
        {"just enough", Encipher(upload(okId + R"("accessToken":")" + ok.accessToken + R"(","grade":"5")")), 200},
    };
    for (const auto& c : cases) {
        const auto res = PostRaw(c.data);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
        nlohmann::json body;
        // Refusals too must be a JSON object, so the game can parse any answer the same way.
        EXPECT_TRUE(LeaderBoardJson::ParseObject(res->body, body)) << c.name << ": " << res->body;
        if (c.status != 200) {
            EXPECT_TRUE(body.contains("errno") && body.contains("msg")) << c.name;
        }
    }

    // Random bytes, with and without a valid token, and a body over the size limit.
    std::mt19937 random(20261223);
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(5, 0);
    for (int i = 0; i < 60; ++i) {
        // Lengths run from 0 to 1999, well under the size limit, so size is never the reason for a
        // refusal here.
        std::string junk(random() % 2000, '\0');
        for (char& ch : junk) ch = static_cast<char>(random() % 256);
        // Even passes carry a valid token and reach the decoding, which answers 400. Odd passes
        // use a digest without prefix and suffix and stop at the token check with 403.
        if (i % 2 == 0) {
            const auto res = PostRaw(junk);
            ASSERT_TRUE(res) << i;
            EXPECT_EQ(res->status, 400) << i;
        } else {
            const auto res = client.Post("/intf/index?token=" + EncryptUtil::MD5(junk), junk, "application/x-www-form-urlencoded");
            ASSERT_TRUE(res) << i;
            EXPECT_EQ(res->status, 403) << i;
        }
    }
    const auto noBody = client.Post("/intf/index", "", "text/plain");
    ASSERT_TRUE(noBody);
    EXPECT_EQ(noBody->status, 403);
    // 2 << 20 is 2,097,152 characters. The token is valid, so only the size can cause the refusal.
    const auto tooBig = PostRaw(std::string(2 << 20, 'A'));
    ASSERT_TRUE(tooBig);
    EXPECT_EQ(tooBig->status, 413);

    EXPECT_TRUE(server.Running());
    const Outcome list = RankList();
    ASSERT_TRUE(list.success) << list.text;
    // The one entry comes from the "just enough" case, the single request expected to answer 200.
    ASSERT_EQ(model.GetPersons(list.text)->size(), 1u) << "only the one good upload was kept";
}

TEST_P(CompanionServerTest, StatisticsEventsAreStoredWithTheirParameters) {
    httplib::Client client("127.0.0.1", server.port);
    client.set_url_encode(false);  // the game sends its query escaped already
    // Both escapes must be undone before storing: the plus becomes a space and %2f a slash, which
    // gives "Pixel 3/XL".
    const auto a = client.Get("/pelmora?mid=abc&type=main_func_env&action=game_start&model=Pixel+3%2fXL&ex1=3");
    // The value is SQL that would drop the table if it were pasted into a statement; it must come
    // back from the database as plain text.
    const auto b = client.Get("/pelmora?mid=abc&type=x&action='%3b%20DROP%20TABLE%20events%3b--");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(b->status, 200);

    // Reads the server's database directly while the server is still running. Nothing waits here,
    // so the test relies on an event being stored before its request is answered.
    auto stored = database.Open(1);
    ASSERT_TRUE(stored);
    // Sorting by position within each event brings the parameters back in the order of the query
    // string.
    const db::Result got = stored->Acquire()->Run("SELECT e.id, p.name, p.value FROM events e JOIN event_params p ON p.event_id = e.id "
                                                  "ORDER BY e.id, p.position");
    ASSERT_TRUE(got.ok()) << got.error();
    std::vector<std::string> rows;
    for (int r = 0; r < got.rows(); ++r) rows.push_back(got.Text(r, 0) + " " + got.Text(r, 1) + "=" + got.Text(r, 2));
    // The ids are 1 and 2 because each test starts with a fresh database and the requests were
    // sent one after the other.
    const std::vector<std::string> expected = {
        "1 mid=abc", "1 type=main_func_env", "1 action=game_start", "1 model=Pixel 3/XL", "1 ex1=3",
        "2 mid=abc", "2 type=x",             "2 action='; DROP TABLE events;--",
    };
    EXPECT_EQ(rows, expected);
}

// Names each run after its engine instead of a bare index, so a failure shows which database it
// concerns.
INSTANTIATE_TEST_SUITE_P(Engines, CompanionServerTest, ::testing::Values(db::Engine::Sqlite, db::Engine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
