/*
 * Checks the leader board client at two levels: its JSON, parsing and token rules through plain
 * calls, and the whole upload path over HTTP. The fixture tests run a loopback server on its own
 * thread, point the current BuildSettings at its port, and step the scene until a callback reports
 * back; then they decipher what the server recorded. The model, the settings and the log sink
 * outlive a single test, so whatever a test hooks into them has to be taken out again before the
 * locals it captured go away.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "online/BuildSettings.h"
#include "online/DeviceInfoUtil.h"
#include "online/EncryptUtil.h"
#include "online/LeaderBoardModel.h"
#include "online/LeaderBoardRecords.h"
#include "platform/Log.h"
#include "support/LoopbackServer.h"
#include "support/SceneFixture.h"

namespace {

// ---- records ----

TEST(LeaderBoardTest, RequestsAreCompactJsonInFieldOrder) {
    // The record and the model's own request text have to agree, and an empty parameter list is
    // written as [] rather than left out.
    EXPECT_EQ(LeaderBoardJson::ToText(RankListParams{}), R"({"modules":{"getRankList":[]}})");
    EXPECT_EQ(LeaderBoardModel::RankListJson(), R"({"modules":{"getRankList":[]}})");

    PostPersonParams upload;
    EXPECT_EQ(LeaderBoardJson::ToText(upload),
              R"({"modules":{"uploadUserInfo":{"facebookId":"","accessToken":"","grade":"","level":"","country":""}}})");
    upload.modules.uploadUserInfo = {"1029", "tok\"en", "1500", "3", "C\xc3\xb4te d'Ivoire"};
    EXPECT_EQ(LeaderBoardJson::ToText(upload),
              "{\"modules\":{\"uploadUserInfo\":{\"facebookId\":\"1029\",\"accessToken\":\"tok\\\"en\",\"grade\":\"1500\","
              "\"level\":\"3\",\"country\":\"C\xc3\xb4te d'Ivoire\"}}}");
}

// The game-over upload writes its JSON by hand into reused storage; it must be the very
// text the library writes, or the server's token check and decipherment see another payload.
TEST(LeaderBoardTest, TheUploadWrittenByHandIsTheLibrarysText) {
    // The values cover text without escapes, the two-character escapes, control characters without
    // a short form, and UTF-8 sequences of one to four bytes. The control case is built from
    // explicit lengths because a plain C string would end at its zero byte.
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"empty", ""},
        {"plain", "10203"},
        {"quote and backslash", "a\"b\\c"},
        {"short escapes", "\b\f\n\r\t"},
        {"other controls", std::string("\x01\x1f", 2) + std::string(1, '\0') + "z"},
        {"delete and slash", "\x7f/"},
        {"two, three and four bytes", "C\xc3\xb4te \xe2\x82\xac \xf0\x9f\x90\x8d"},
        {"highest code point", "\xf4\x8f\xbf\xbf"},
    };
    std::string out;
    out.reserve(16);  // reused and grown across the cases, as the model's buffer is
    for (const auto& c : cases) {
        PostPersonParams params;
        // The same value goes into the user id, the token and the country, so an escape missed in
        // just one of the three fields still shows up.
        params.modules.uploadUserInfo = {c.value, c.value, "7", "2", c.value};
        const UploadUserInfo& u = params.modules.uploadUserInfo;
        // After a false return the text in out is not worth comparing, so the test stops here
        // instead of reporting a misleading mismatch.
        ASSERT_TRUE(LeaderBoardJson::WriteUploadText(out, u.facebookId, u.accessToken, u.grade, u.level, u.country))
            << c.name;
        EXPECT_EQ(out, LeaderBoardJson::ToText(params)) << c.name;
    }
    // Not UTF-8: the library replaces such bytes, so the model falls back to it.
    for (const char* bad : {"\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "a\x80"}) {
        // The bad inputs are a lead byte without its second byte (C3), overlong forms of the slash
        // (C0 AF and E0 80 AF), the surrogate U+D800 (ED A0 80), U+110000, which is one past the
        // last code point (F4 90 80 80), a byte that UTF-8 never uses (FF), and a continuation
        // byte without a lead.
        EXPECT_FALSE(LeaderBoardJson::WriteUploadText(out, "", "", "1", "1", bad)) << "country " << bad;
        // The user id is the first field and the country the last, so the refusal is checked at
        // both ends of the record.
        EXPECT_FALSE(LeaderBoardJson::WriteUploadText(out, bad, "", "1", "1", "")) << "user " << bad;
    }
}

TEST(LeaderBoardTest, AnswersWrittenByTheServerReadBack) {
    Root root;
    root.msg = "ok";
    root.t = 1700000000;
    // Both levels start out absent and have to be created. The second emplace returns a reference,
    // so list fills the record inside root in place.
    GetRankList& list = root.modules.emplace().getRankList.emplace();
    list.msg = "ok";
    // The fields are positional: the third is the grade, the sixth the name, the seventh the head
    // and the last the rank. Reordering PersonInfo would shift them, which the checks on the
    // parsed copy would reveal.
    list.data.push_back({"7", "", 900, "4", "FRANCE", "Ann", "http://h/a.png", 1});
    list.data.push_back({"8", "", 800, "2", "", "Bo", "", 2});
    const std::string text = LeaderBoardJson::ToText(root);
    // Searching backwards from position 0 can match only at the very front, so this is a prefix
    // test. errno was not set above and must still be written, as 0.
    EXPECT_EQ(text.rfind(R"({"errno":0,"msg":"ok","t":1700000000,"modules":{"getRankList":{"errno":0,"msg":"ok","data":[)", 0), 0u)
        << text;
    // The text goes back in through the model's parser, so the writer and the reader are held to
    // the same field names.
    const auto persons = LeaderBoardModel::Instance().GetPersons(text);
    ASSERT_TRUE(persons);
    ASSERT_EQ(persons->size(), 2u);
    EXPECT_EQ((*persons)[0].name, "Ann");
    EXPECT_EQ((*persons)[0].head, "http://h/a.png");
    EXPECT_EQ((*persons)[1].grade, 800);
    EXPECT_EQ((*persons)[1].rank, 2);
}

// A list comes back as soon as modules.getRankList is an object. Anything wrong above that level
// gives no list at all, while missing or odd data inside it only costs entries, so callers can
// tell a broken answer from an empty ranking.
TEST(LeaderBoardTest, GetPersonsNeedsModulesAndGetRankList) {
    const LeaderBoardModel& model = LeaderBoardModel::Instance();
    struct Case {
        const char* name;
        const char* json;
        int expected;  // -1: none, else the list's length
    };
    const Case cases[] = {
        {"empty text", "", -1},
        {"not JSON", "{\"modules\":", -1},
        {"transport error text", "Couldn't connect to server", -1},
        {"top is an array", "[{\"modules\":{}}]", -1},
        {"no modules", R"({"errno":0})", -1},
        {"modules without getRankList", R"({"modules":{"uploadUserInfo":{}}})", -1},
        {"modules of the wrong type", R"({"modules":"x"})", -1},
        {"getRankList of the wrong type", R"({"modules":{"getRankList":[]}})", -1},
        {"empty data", R"({"modules":{"getRankList":{"data":[]}}})", 0},
        {"no data", R"({"modules":{"getRankList":{"errno":3}}})", 0},
        {"data of the wrong type", R"({"modules":{"getRankList":{"data":{"rank":1}}}})", 0},
        {"entries that are not objects are dropped", R"({"modules":{"getRankList":{"data":[1,{"rank":1},"x",null]}}})", 1},
    };
    for (const auto& c : cases) {
        const auto persons = model.GetPersons(c.json);
        if (c.expected < 0) {
            EXPECT_FALSE(persons) << c.name;
        } else {
            // The optional is dereferenced next, so an absent list has to end the test here.
            ASSERT_TRUE(persons) << c.name;
            EXPECT_EQ(static_cast<int>(persons->size()), c.expected) << c.name;
        }
    }
}

// One bad field must not cost the whole person. A number is taken only if it is a whole value that
// fits the field: 2.0 reads as 2, but 2.5, 1e20 and the text "12" leave 0. The rank 4294967297 is
// 2^32 + 1, which would turn into 1 if it were cut to 32 bits; it has to stay 0.
TEST(LeaderBoardTest, PersonFieldsOfTheWrongTypeKeepTheirDefaults) {
    const auto persons = LeaderBoardModel::Instance().GetPersons(
        R"({"modules":{"getRankList":{"data":[)"
        R"({"grade":"12","rank":2.0,"name":5,"level":"7","extra":{"a":1}},)"
        R"({"grade":1e20,"rank":2.5,"country":null,"name":"Z"},)"
        R"({"grade":-3,"rank":4294967297}]}}})");
    ASSERT_TRUE(persons);
    ASSERT_EQ(persons->size(), 3u);
    const PersonInfo& a = (*persons)[0];
    EXPECT_EQ(a.grade, 0);
    EXPECT_EQ(a.rank, 2);
    EXPECT_EQ(a.name, "");
    EXPECT_EQ(a.level, "7");
    const PersonInfo& b = (*persons)[1];
    EXPECT_EQ(b.grade, 0);
    EXPECT_EQ(b.rank, 0);
    EXPECT_EQ(b.country, "");
    EXPECT_EQ(b.name, "Z");
    const PersonInfo& c = (*persons)[2];
    EXPECT_EQ(c.grade, -3);
    EXPECT_EQ(c.rank, 0);
}

TEST(LeaderBoardTest, RatingAndTopTen) {
    const LeaderBoardModel& model = LeaderBoardModel::Instance();
    // The rank is pasted in as raw JSON, so the caller picks its type: answer("10") holds a
    // number, and the same call with quotes inside the text holds a string.
    auto answer = [](const std::string& rank) {
        return R"({"errno":0,"msg":"ok","t":1,"modules":{"uploadUserInfo":{"errno":0,"msg":"ok","data":{"rank":)" + rank +
               "}}}}";
    };
    struct Case {
        const char* name;
        std::string json;
        // Without a data object the rating is -1; with one that lacks a usable rank it is 0. A
        // whole number sent as the rank is passed on as it is, even 0 or -1.
        int rating;
        // Ranks 1 and 10 count and 11 does not. 0 and -1 must not count either, since they are
        // also what a failed lookup yields and a plain "at most 10" test would let them in.
        bool topTen;
    };
    const Case cases[] = {
        {"rank 1", answer("1"), 1, true},
        {"rank 10", answer("10"), 10, true},
        {"rank 11", answer("11"), 11, false},
        {"rank 0", answer("0"), 0, false},
        {"rank -1", answer("-1"), -1, false},
        {"rank of the wrong type", answer("\"3\""), 0, false},
        {"data without rank", R"({"modules":{"uploadUserInfo":{"data":{}}}})", 0, false},
        {"no data", R"({"modules":{"uploadUserInfo":{"errno":2}}})", -1, false},
        {"data of the wrong type", R"({"modules":{"uploadUserInfo":{"data":[3]}}})", -1, false},
        {"no uploadUserInfo", R"({"modules":{}})", -1, false},
        {"no modules", R"({"rank":3})", -1, false},
        {"not JSON", "<html>", -1, false},
        {"empty", "", -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model.GetRating(c.json), c.rating) << c.name;
        EXPECT_EQ(model.IsTopTen(c.json), c.topTen) << c.name;
    }
}

TEST(LeaderBoardTest, RequestTokenAndPayloadFollowTheSettings) {
    BuildSettings settings;
    settings.leaderboardHost = "scores.test:9000";
    settings.desKey = "K3y-8byt";
    settings.tokenPrefix = "prefix-8";
    settings.tokenSuffix = "suffix7";
    // The old settings go back right after the two requests are built and before the first check,
    // so a failing ASSERT cannot leave the test values behind for later tests.
    const BuildSettings saved = BuildSettings::Current();
    BuildSettings::SetCurrent(settings);
    const auto a = LeaderBoardModel::BuildRequest(LeaderBoardModel::RankListJson());
    const auto b = LeaderBoardModel::BuildRequest(LeaderBoardModel::RankListJson());
    BuildSettings::SetCurrent(saved);

    // Two builds from the same JSON must match byte for byte, so nothing random or time-based may
    // enter the payload or the token.
    EXPECT_EQ(a.payload, b.payload);
    EXPECT_EQ(a.token, b.token);
    // The token covers the Base64 text and not the JSON: the MD5 of the payload is put between
    // prefix and suffix, and the result is hashed again.
    EXPECT_EQ(a.token, EncryptUtil::MD5("prefix-8" + EncryptUtil::MD5(a.payload) + "suffix7"));
    EXPECT_EQ(a.url, "http://scores.test:9000/intf/index?token=" + a.token);
    EncryptUtil::Bytes cipher;
    // Undoing the steps in reverse, Base64 first and then DES with the key from the settings, has
    // to lead back to the exact JSON.
    ASSERT_TRUE(EncryptUtil::Base64Decode(a.payload, cipher));
    std::string json;
    ASSERT_TRUE(EncryptUtil::DecodeDES_UTF8(cipher, "K3y-8byt", json));
    EXPECT_EQ(json, R"({"modules":{"getRankList":[]}})");
}

// ---- the model against a loopback server that records what it receives ----

class LeaderBoardModelTest : public SceneFixture {
protected:
    // token and data are the decoded parameters, as a server would use them; body keeps the raw
    // bytes, which is what the escaping checks need.
    struct Received {
        std::string token;
        std::string data;
        std::string body;
    };

    // The order matters: the port is known only after binding, the settings need the port, and the
    // scene is loaded once requests have somewhere to go.
    void SetUp() override {
        _server.Post("/intf/index", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a server thread while the test thread reads the list, so both
            // sides take _lock.
            std::lock_guard<std::mutex> guard(_lock);
            _received.push_back({req.get_param_value("token"), req.get_param_value("data"), req.body});
            res.status = _status;
            res.set_content(_answer, "application/json");
        });
        _server.set_keep_alive_max_count(1);  // so stop() does not wait out an idle connection
        // Binding is split from listening so that the system picks a free port and the test knows
        // its number before the server thread starts.
        const int port = _server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // stop() before the loop runs would be lost and the join would hang.
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        _saved = BuildSettings::Current();
        BuildSettings settings;
        settings.leaderboardHost = "127.0.0.1:" + std::to_string(port);
        BuildSettings::SetCurrent(settings);
        scene.Load();
    }
    // Listeners and the identity source go first, because the model is a shared instance and the
    // lambdas may refer to locals of the finished test. The thread is joinable only if SetUp got
    // as far as starting it.
    void TearDown() override {
        model.OnUploadResult.Clear();
        model.SetIdentitySource(nullptr);
        BuildSettings::SetCurrent(_saved);
        _server.stop();
        if (_thread.joinable()) _thread.join();
    }

    // A rank-list round trip: once it is back, every request sent before it has arrived.
    void Flush() {
        bool back = false;
        // A timeout is recorded as a fatal failure but only leaves this helper; the calling test
        // runs on to its own checks.
        model.GetRankList([&back](bool, const std::string&) { back = true; });
        ASSERT_TRUE(StepUntil([&] { return back; }));
    }
    // Hands out a copy made under the lock, so the caller can inspect it while the server goes on
    // recording.
    std::vector<Received> received() {
        std::lock_guard<std::mutex> guard(_lock);
        return _received;
    }
    // Returns a marker text on failure, so that a comparison fails with something readable. The
    // key comes from the settings current at the time of the call, which must be the ones the
    // request was built with.
    static std::string Decipher(const std::string& payload) {
        EncryptUtil::Bytes cipher;
        std::string json;
        if (!EncryptUtil::Base64Decode(payload, cipher) ||
            !EncryptUtil::DecodeDES_UTF8(cipher, BuildSettings::Current().desKey, json)) {
            return "<undecipherable>";
        }
        return json;
    }

    LeaderBoardModel& model = LeaderBoardModel::Instance();
    // The handler sends this for every request, rank lists included, unless a test replaces it;
    // hence the rating 7 in the tests below.
    std::string _answer = R"({"modules":{"uploadUserInfo":{"data":{"rank":7}}}})";
    int _status = 200;  // set before a request, read by the server's thread after

private:
    httplib::Server _server;
    std::thread _thread;
    std::mutex _lock;
    std::vector<Received> _received;
    BuildSettings _saved;
};

TEST_F(LeaderBoardModelTest, NoBestScoreSendsNothingAndCallsNobody) {
    int calls = 0;
    model.OnUploadResult.Subscribe([&calls](bool, const std::string&) { ++calls; });
    scene.settings().SetInt("SessionBestScore", 0);
    // A best score of 0 stops the upload before anything is sent. The rank-list request that
    // follows would arrive second if an upload had slipped through.
    model.UpdaloadScore();
    Flush();
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(received().size(), 1u) << "only the flushing rank-list request";
    EXPECT_EQ(Decipher(received()[0].data), R"({"modules":{"getRankList":[]}})");
}

TEST_F(LeaderBoardModelTest, NotLoggedInUploadCarriesEmptyIdentity) {
    scene.settings().SetInt("SessionBestScore", 42);
    // The stored index counts from 0 and the uploaded level from 1, so 2 is sent as "3".
    scene.settings().SetInt("CurrentLevelIndex", 2);
    std::vector<std::pair<bool, std::string>> results;
    model.OnUploadResult.Subscribe([&results](bool ok, const std::string& text) { results.emplace_back(ok, text); });
    model.UpdaloadScore();
    ASSERT_TRUE(StepUntil([&] { return !results.empty(); }));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].first);
    EXPECT_EQ(model.GetRating(results[0].second), 7);

    const auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Decipher(got[0].data), R"({"modules":{"uploadUserInfo":{"facebookId":"","accessToken":"","grade":"42",)"
                                     R"("level":"3","country":")" +
                                         DeviceInfoUtil::GetDisplayCountry() + "\"}}}");
    // The wire form: one field, Base64's + / = escaped, and a token that checks the payload.
    EXPECT_EQ(got[0].body.rfind("data=", 0), 0u);
    // The search starts at 5, just behind "data=", so the field's own equals sign is not taken for
    // an unescaped one.
    EXPECT_EQ(got[0].body.find_first_of("+/=&", 5), std::string::npos) << got[0].body;
    const BuildSettings& s = BuildSettings::Current();
    EXPECT_EQ(got[0].token, EncryptUtil::MD5(s.tokenPrefix + EncryptUtil::MD5(got[0].data) + s.tokenSuffix));
}

TEST_F(LeaderBoardModelTest, LoggedInUploadCarriesTheIdentitySource) {
    scene.settings().SetInt("SessionBestScore", 5);
    model.SetIdentitySource([] { return LeaderBoardModel::Identity{"10203", "EAAB-token"}; });
    std::vector<std::string> lines;
    Log::SetSink([&lines](const std::string& line) { lines.push_back(line); });
    bool done = false;
    model.OnUploadResult.Subscribe([&done](bool, const std::string&) { done = true; });
    model.UpdaloadScore();
    // The outcome is kept and the sink removed before the ASSERT, since the sink writes into a
    // local vector that an early return would destroy.
    const bool answered = StepUntil([&] { return done; });
    Log::SetSink(nullptr);
    ASSERT_TRUE(answered);
    for (const auto& line : lines) EXPECT_EQ(line.find("EAAB-token"), std::string::npos) << "logged: " << line;
    // The bounds-checked at() makes the test fail cleanly if the upload was answered without ever
    // reaching the server.
    const std::string json = Decipher(received().at(0).data);
    EXPECT_NE(json.find(R"("facebookId":"10203","accessToken":"EAAB-token","grade":"5","level":"1")"), std::string::npos)
        << "the upload of a logged-in player";
}

TEST_F(LeaderBoardModelTest, EveryUploadOutcomeIsLoggedWithItsClassAndNeverTheSecrets) {
    // A failed upload used to log nothing at all.
    scene.settings().SetInt("SessionBestScore", 12);
    model.SetIdentitySource([] { return LeaderBoardModel::Identity{"10203", "EAAB-token"}; });
    // expected is only the start of a log line, because the tail of a transport error can vary.
    // The bad answer counts 17 bytes: 6 for the opening tag, 4 for the escape sequence and 7 for
    // the closing tag. The first and last rows copy _answer here, before the loop overwrites it.
    const struct {
        const char* name;
        int status;
        std::string answer;
        bool closedPort;
        std::string expected;
    } cases[] = {
        {"ranked", 200, _answer, false, "LeaderBoard: score uploaded, rank 7"},
        {"HTTP error", 503, "busy", false, "error: LeaderBoard: score upload failed (HTTP error 503): HTTP/1.1 503"},
        {"bad answer", 200, "<html>\x1b[2J</html>", false,
         "error: LeaderBoard: score upload failed (bad answer: not an upload record, 17 bytes): <html>\\x1B[2J</html>"},
        {"transport failure", 200, _answer, true, "error: LeaderBoard: score upload failed (transport failure): "},
    };
    const BuildSettings served = BuildSettings::Current();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No request is open at this point, because each round waits for its answer before the
        // next one begins.
        _status = c.status;
        _answer = c.answer;
        // The server keeps running; only the host setting moves to a port where nobody listens, so
        // the connection itself fails.
        if (c.closedPort) {
            BuildSettings closed = served;
            closed.leaderboardHost = "127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort());
            BuildSettings::SetCurrent(closed);
        }
        std::vector<std::string> lines;
        Log::SetSink([&lines](const std::string& line) { lines.push_back(line); });
        bool done = false;
        // done belongs to this round only, so the listener is removed by its handle below and
        // cannot write to it in a later one.
        const EventHandle listener = model.OnUploadResult.Subscribe([&done](bool, const std::string&) { done = true; });
        model.UpdaloadScore();
        const bool answered = StepUntil([&] { return done; });
        Log::SetSink(nullptr);
        model.OnUploadResult.Unsubscribe(listener);
        BuildSettings::SetCurrent(served);
        ASSERT_TRUE(answered);
        bool found = false;
        for (const auto& line : lines) {
            found = found || line.rfind(c.expected, 0) == 0;
            // Besides the secret values, "token=" is searched for, which would give away a logged
            // request URL.
            for (const std::string& secret : {std::string("EAAB-token"), served.desKey, served.tokenPrefix, served.tokenSuffix,
                                              std::string("token=")}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << "logged: " << line;
            }
        }
        EXPECT_TRUE(found) << "no line starting " << c.expected;
    }
}

TEST_F(LeaderBoardModelTest, AnUploadAnswersTheListenersSubscribedWhenItStarted) {
    scene.settings().SetInt("SessionBestScore", 10);
    int before = 0, stays = 0, leavesAfter = 0, joinsAfter = 0;
    const EventHandle gone = model.OnUploadResult.Subscribe([&before](bool, const std::string&) { ++before; });
    model.OnUploadResult.Unsubscribe(gone);
    model.OnUploadResult.Subscribe([&stays](bool, const std::string&) { ++stays; });
    const EventHandle leaving = model.OnUploadResult.Subscribe([&leavesAfter](bool, const std::string&) { ++leavesAfter; });
    model.UpdaloadScore();
    // No frame has been stepped since the upload started, so its answer cannot have been delivered
    // yet. Leaving now must still take effect, although joining now must not.
    model.OnUploadResult.Unsubscribe(leaving);
    model.OnUploadResult.Subscribe([&joinsAfter](bool, const std::string&) { ++joinsAfter; });
    ASSERT_TRUE(StepUntil([&] { return stays > 0; }));
    // The extra round trip gives a second or misdirected call time to show up before the counters
    // are read.
    Flush();
    EXPECT_EQ(before, 0) << "unsubscribed before the upload";
    EXPECT_EQ(stays, 1);
    EXPECT_EQ(leavesAfter, 0) << "left before the answer: a listener that has gone (a closed screen) is never called";
    EXPECT_EQ(joinsAfter, 0) << "joined after the upload started";
}

TEST_F(LeaderBoardModelTest, UploadsInFlightTogetherEachAnswerTheirOwnListeners) {
    // More at once than the model keeps ready, so both of its ways are taken.
    constexpr int UPLOADS = 6;
    scene.settings().SetInt("SessionBestScore", 10);
    int calls[UPLOADS] = {};
    int answered = 0;
    for (int i = 0; i < UPLOADS; ++i) {
        // Upload i answers listeners 0 to i.
        model.OnUploadResult.Subscribe([&calls, &answered, i](bool ok, const std::string& text) {
            EXPECT_TRUE(ok) << text;
            ++calls[i];
            ++answered;
        });
        model.UpdaloadScore();
    }
    // Upload i has i + 1 listeners, so six uploads make 1 + 2 + ... + 6 = 21 calls.
    const int expected = UPLOADS * (UPLOADS + 1) / 2;
    ASSERT_TRUE(StepUntil([&] { return answered >= expected; }));
    Flush();
    // Listener i joined just before upload i and hears that one and the later ones: listener 0 is
    // called six times, listener 5 once.
    for (int i = 0; i < UPLOADS; ++i) EXPECT_EQ(calls[i], UPLOADS - i) << "listener " << i;
    const auto got = received();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(UPLOADS) + 1) << "the uploads and the flushing rank list";
    for (int i = 0; i < UPLOADS; ++i) {
        EXPECT_NE(Decipher(got[i].data).find(R"("grade":"10")"), std::string::npos) << "upload " << i;
    }
}

TEST_F(LeaderBoardModelTest, TwoRankListRequestsAreTheSameBytes) {
    // Each Flush sends one rank-list request, so two of them give the pair to compare.
    Flush();
    Flush();
    const auto got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].token, got[1].token);
    EXPECT_EQ(got[0].body, got[1].body);
}

TEST_F(LeaderBoardModelTest, StoredFlagsGoThroughTheSettingsStore) {
    // A freshly loaded scene has neither key stored, so these are the defaults.
    EXPECT_EQ(model.LastUploadScore(), 0);
    EXPECT_FALSE(model.IsTopTenPlayer());
    model.SetLastUploadScore(321);
    model.SetIsTopTenPlayer(true);
    EXPECT_EQ(scene.settings().GetInt("LastUploadScore"), 321);
    EXPECT_EQ(scene.settings().GetInt("Is_Top_Ten"), 1);
    model.SetIsTopTenPlayer(false);
    // The fallback of -1 would show through if the key had been removed; reading 0 proves that
    // false is stored.
    EXPECT_EQ(scene.settings().GetInt("Is_Top_Ten", -1), 0);
    scene.settings().SetInt("Is_Top_Ten", 2);
    EXPECT_FALSE(model.IsTopTenPlayer()) << "only 1 reads as true";
}

}  // namespace
