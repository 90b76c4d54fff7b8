// The identity service of pelmora-server as a device meets it: the real server process on
// a free loopback port with a fresh database, spoken to with raw form posts, and its
// identity check on leaderboard uploads. On both back ends (SQLite, PostgreSQL).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "platform/Image.h"
#include "support/IdentityClient.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

namespace {

// The block test below makes exactly this many failing logins, expects 401 for each and 429 for
// the next one, so this number has to equal the limit the server enforces.
constexpr int kFailures = 5;  // wrong codes a name may try per minute

// Each test runs once per engine and gets its own temporary folder, database, server process and
// client from SetUp, so accounts and login failures from one test cannot affect another. Members
// are destroyed in reverse order of declaration, so the client and server objects go before the
// database and the folder they use.
class IdentityServerTest : public ::testing::TestWithParam<db::Engine> {
protected:
    // Prepares in the order things depend on each other: settings, database, server, then a client
    // on the port the server got. GTEST_SKIP, FAIL and ASSERT_TRUE all return from here, and
    // googletest then skips the test body but still calls TearDown, so the saved settings are put
    // back on those paths too.
    void SetUp() override {
        _saved = BuildSettings::Current();
        BuildSettings::SetCurrent(BuildSettings{});
        // When Make fails and no PostgreSQL cluster is configured, the test counts as skipped.
        // With a cluster address set, the same failure makes the test fail.
        if (!database.Make(GetParam())) {
            if (TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
            FAIL() << database.error();
        }
        ASSERT_TRUE(server.Start(database, {}, dir.File("server.log")));
        client = std::make_unique<IdentityClient>(server.port);
    }
    void TearDown() override { BuildSettings::SetCurrent(_saved); }

    IdentityClient::Reply Me(const std::string& token) const { return client->Post("/identity/me", {{"token", token}}); }
    IdentityClient::Reply LogIn(const std::string& name, const std::string& code) const {
        return client->Post("/identity/login", {{"name", name}, {"code", code}});
    }
    // The address expected in picture links when the server is started without --public-url:
    // loopback plus the port of this process.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port) + path; }

    // SQLite: the bytes of the database file and its write-ahead log. PostgreSQL: every
    // value of the tables that hold accounts, tokens and scores.
    std::string DatabaseBytes() const {
        std::string all;
        if (database.engine() == db::Engine::Sqlite) {
            // In write-ahead mode SQLite can keep committed rows in the -wal file until a
            // checkpoint, so reading the main file alone could miss them. A file that does not
            // exist adds nothing, because the stream iterator of a failed open is at its end from
            // the start.
            for (const char* suffix : {"", "-wal"}) {
                std::ifstream in(database.target() + suffix, std::ios::binary);
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            return all;
        }
        auto opened = database.Open(1);
        // An empty result would make a search for leaked secrets succeed for the wrong reason. The
        // caller therefore first looks for a name that must be there.
        if (!opened) return all;
        auto c = opened->Acquire();
        for (const char* sql : {"SELECT * FROM accounts", "SELECT * FROM access_tokens", "SELECT * FROM players"}) {
            const db::Result r = c->Run(sql);
            for (int row = 0; row < r.rows(); ++row) {
                // The line break keeps neighbouring values apart, so the end of one and the start
                // of the next cannot form a match together.
                for (int col = 0; col < r.columns(); ++col) all += r.Text(row, col) + "\n";
            }
        }
        return all;
    }
    // Runs a query that yields a single number. A database that does not open, a failed query or a
    // result of more or less than one row gives -1, which fails the comparisons in this file
    // because they all expect positive numbers.
    static int CountRows(const TestDatabase& on, const char* sql) {
        auto opened = on.Open(1);
        if (!opened) return -1;
        const db::Result r = opened->Acquire()->Run(sql);
        return r.ok() && r.rows() == 1 ? static_cast<int>(r.Int(0, 0)) : -1;
    }
    // A second database of this test's engine.
    TestDatabase& Another() {
        // Each database sits behind its own pointer, so the returned reference stays valid when
        // the vector grows, and it lives until the fixture is destroyed. EXPECT_TRUE is used since
        // the ASSERT macros return without a value and cannot stand in a function that returns
        // one.
        _more.push_back(std::make_unique<TestDatabase>());
        EXPECT_TRUE(_more.back()->Make(GetParam())) << _more.back()->error();
        return *_more.back();
    }

    TempDir dir;
    TestDatabase database;
    ServerProcess server;
    std::unique_ptr<IdentityClient> client;

private:
    BuildSettings _saved;
    std::vector<std::unique_ptr<TestDatabase>> _more;
};

TEST_P(IdentityServerTest, RegisterMakesAnAccountThatMeRecognises) {
    // The spaces around the name are there to be trimmed: the reply must hold "Ada Lovelace"
    // without them.
    const auto r = client->Post("/identity/register", {{"name", "  Ada Lovelace "}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const std::string userId = IdentityClient::Text(r.body, "userId");
    EXPECT_TRUE(std::regex_match(userId, std::regex("[0-9a-f]{32}"))) << userId;
    EXPECT_EQ(IdentityClient::Text(r.body, "name"), "Ada Lovelace");
    EXPECT_EQ(IdentityClient::Text(r.body, "picture"), Url("/identity/avatar/" + userId + ".png"));
    const std::string token = IdentityClient::Text(r.body, "accessToken");
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << token;
    // A code is two groups of four characters joined by a hyphen. The alphabet leaves out I, L, O,
    // 0 and 1, which are easily mistaken for one another when a player copies a code by hand.
    EXPECT_TRUE(std::regex_match(IdentityClient::Text(r.body, "code"),
                                 std::regex("[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{4}-[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{4}")))
        << r.raw;
    // Keys in the documented order.
    EXPECT_EQ(r.raw.find("\"userId\""), 1u);
    EXPECT_LT(r.raw.find("\"picture\""), r.raw.find("\"accessToken\""));

    const auto me = Me(token);
    ASSERT_EQ(me.status, 200) << me.raw;
    // The whole body is compared, so this also fails if the reply starts to carry the token, the
    // login code or some other extra key.
    EXPECT_EQ(me.body, nlohmann::json({{"userId", userId}, {"name", "Ada Lovelace"},
                                       {"picture", Url("/identity/avatar/" + userId + ".png")}}));

    const auto other = client->Register("Grace");
    EXPECT_NE(other.userId, userId);
    EXPECT_NE(other.accessToken, token);

    // The four tokens are empty, too short, of the right length and form but unknown, and far too
    // long. They must get the same status and body, so the reply does not reveal which check
    // refused them.
    for (const std::string& bad : {std::string(), std::string("0000"), std::string(64, 'a'), std::string(1000, 'a')}) {
        const auto refused = Me(bad);
        EXPECT_EQ(refused.status, 401) << bad.size();
        EXPECT_EQ(refused.body, nlohmann::json({{"error", "Not logged in."}}));
    }
    // The token counts only in the form body, never in the address.
    httplib::Client raw("127.0.0.1", server.port);
    // The token used here is valid and was accepted above, so the 401 can only come from where it
    // was put.
    const auto inQuery = raw.Post("/identity/me?token=" + token, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(inQuery);
    EXPECT_EQ(inQuery->status, 401);
}

// All cases register in the same database, and a name that is accepted stays taken. "alice" has to
// be registered first, because the two 409 cases collide with it.
TEST_P(IdentityServerTest, NamesAreCheckedByTheRules) {
    ASSERT_FALSE(client->Register("alice").userId.empty());
    const std::string length = "Names are 2 to 20 characters.";
    const std::string control = "Names cannot hold control characters.";
    const std::string utf8 = "Names must be valid UTF-8.";
    std::string twentyWide, twentyOneWide;
    // Alternates four-byte and two-byte characters: 10 x 4 + 10 x 2 = 60 bytes for 20 code points.
    // One more é gives 62 bytes and 21 code points. The first is accepted and the second refused,
    // which shows that the limit counts code points and not bytes.
    for (int i = 0; i < 20; ++i) twentyWide += i % 2 ? "\xc3\xa9" : "\xf0\x9f\x90\x8d";  // é and a 4-byte snake
    twentyOneWide = twentyWide + "\xc3\xa9";
    struct Case {
        const char* what;
        std::string name;
        int status;
        std::string error;  // or the stored name when accepted
    };
    // The NUL case passes its length of 5, since a string built from the bare literal would end at
    // "ab" and be a valid name. The single é inside spaces is two bytes but one code point after
    // trimming, so it is too short. Émile and émile are both accepted one after the other, which
    // shows that names are compared without regard to case for ASCII letters only.
    const std::vector<Case> cases = {
        {"empty", "", 400, length},
        {"only spaces", "     ", 400, length},
        {"one character", "x", 400, length},
        {"one character inside spaces", "  \xc3\xa9  ", 400, length},
        {"21 code points", twentyOneWide, 400, length},
        {"a tab", "ab\tcd", 400, control},
        {"a NUL", std::string("ab\0cd", 5), 400, control},
        {"DEL", "ab\x7f", 400, control},
        {"a C1 control", "ab\xc2\x85", 400, control},
        {"a line separator", "ab\xe2\x80\xa8", 400, control},
        {"a stray byte", "ab\xff", 400, utf8},
        {"a cut sequence", "ab\xc3", 400, utf8},
        {"an overlong slash", "ab\xc0\xaf", 400, utf8},
        {"a surrogate", "ab\xed\xa0\x80", 400, utf8},
        {"taken in another case", "ALICE", 409, "That name is taken."},
        {"taken with spaces around", " Alice ", 409, "That name is taken."},
        {"20 multi-byte code points", twentyWide, 200, twentyWide},
        {"two characters", "Bo", 200, "Bo"},
        {"case differs outside ASCII", "\xc3\x89mile", 200, "\xc3\x89mile"},
        {"same letters, other accent", "\xc3\xa9mile", 200, "\xc3\xa9mile"},
        {"angle brackets", "<b>Zed</b>", 200, "<b>Zed</b>"},
    };
    for (const auto& c : cases) {
        const auto r = client->Post("/identity/register", {{"name", c.name}});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
        EXPECT_EQ(IdentityClient::Text(r.body, c.status == 200 ? "name" : "error"), c.error) << c.what;
    }
    // The form has a field, but not the one the server reads, so a missing name is refused like a
    // bad one.
    const auto missing = client->Post("/identity/register", {{"nom", "Bob"}});
    EXPECT_EQ(missing.status, 400);
    // A form beyond the server's body limit is refused in the same error shape.
    const auto tooLarge = client->Post("/identity/register", {{"name", std::string(20000, 'n')}});
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.body, nlohmann::json({{"error", "Request too large."}}));
}

TEST_P(IdentityServerTest, ASecondDeviceLogsInWithTheNameAndCode) {
    const auto first = client->Register("Marie Curie");
    ASSERT_FALSE(first.userId.empty());
    // Turns a code such as ABCD-EFGH into "ab cdefgh": the hyphen at index 4 is erased, the
    // letters become lower case and a space goes in at index 2. The login below then succeeds only
    // if the server ignores all three differences.
    std::string typed = first.code;  // as a player might type it
    typed.erase(4, 1);
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative values, which a plain char can hold.
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    typed.insert(2, " ");

    const auto second = LogIn("marie CURIE", typed);
    ASSERT_EQ(second.status, 200) << second.raw;
    EXPECT_EQ(IdentityClient::Text(second.body, "userId"), first.userId);
    // The login was typed as "marie CURIE", but the reply carries the name as it was registered.
    EXPECT_EQ(IdentityClient::Text(second.body, "name"), "Marie Curie");
    EXPECT_EQ(IdentityClient::Text(second.body, "picture"), first.picture);
    // The code is handed out at registration and when a fresh one is asked for. A login must not
    // repeat it.
    EXPECT_FALSE(second.body.contains("code"));
    const std::string secondToken = IdentityClient::Text(second.body, "accessToken");
    EXPECT_NE(secondToken, first.accessToken);
    // Logging in on a second device adds a token and leaves the first one valid.
    EXPECT_EQ(Me(first.accessToken).status, 200);
    EXPECT_EQ(Me(secondToken).status, 200);

    const nlohmann::json wrong = {{"error", "Unknown name or wrong code."}};
    // A wrong code, an unknown name and empty fields get the same status and body, so a caller
    // cannot learn which names exist. Only two of these tries go against "Marie Curie". With the
    // old code tried further down that makes three, below the five that would block the name and
    // turn the last successful login into a 429.
    for (const auto& [name, code] : std::vector<std::pair<std::string, std::string>>{
             {"Marie Curie", "AAAA-AAAA"}, {"Nobody", first.code}, {"Marie Curie", ""}, {"", ""}}) {
        const auto r = LogIn(name, code);
        EXPECT_EQ(r.status, 401) << name << " " << r.raw;
        EXPECT_EQ(r.body, wrong);
    }

    // A fresh code replaces the old one.
    const auto fresh = client->Post("/identity/code", {{"token", secondToken}});
    ASSERT_EQ(fresh.status, 200) << fresh.raw;
    const std::string code = IdentityClient::Text(fresh.body, "code");
    EXPECT_NE(code, first.code);
    EXPECT_EQ(LogIn("Marie Curie", first.code).status, 401);
    EXPECT_EQ(LogIn("Marie Curie", code).status, 200);
    EXPECT_EQ(client->Post("/identity/code", {{"token", "f00d"}}).status, 401);
}

// The tries are counted per name. The whole sequence has to finish within the minute for which the
// failures count, or the 429 answers would turn back into something else.
TEST_P(IdentityServerTest, FiveFailuresForANameBlockItForAMinute) {
    const auto target = client->Register("Target");
    const auto bystander = client->Register("Bystander");
    for (int i = 0; i < kFailures; ++i) {
        EXPECT_EQ(LogIn("Target", "WRONG-CODE").status, 401) << i;
    }
    // Blocked even with the right code, and in any letter case.
    const auto blocked = LogIn("target", target.code);
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.body, nlohmann::json({{"error", "Too many tries. Wait a minute."}}));
    EXPECT_EQ(LogIn("Target", target.code).status, 429);
    // Other names and the account's existing devices are not affected.
    EXPECT_EQ(LogIn("Bystander", bystander.code).status, 200);
    EXPECT_EQ(Me(target.accessToken).status, 200);
    // Unknown names run out of tries the same way, so names cannot be probed faster.
    for (int i = 0; i < kFailures; ++i) EXPECT_EQ(LogIn("Ghost", "X").status, 401);
    EXPECT_EQ(LogIn("Ghost", "X").status, 429);
}

// Two tokens of one account are made, one by registering and one by logging in. Logging out with
// the first must end that token for all uses and leave the second alone.
TEST_P(IdentityServerTest, LogoutRevokesOnlyThatDevice) {
    const auto a = client->Register("Two Phones");
    const auto b = LogIn("Two Phones", a.code);
    const std::string tokenB = IdentityClient::Text(b.body, "accessToken");
    const auto out = client->Post("/identity/logout", {{"token", a.accessToken}});
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, nlohmann::json({{"ok", true}}));
    EXPECT_EQ(Me(a.accessToken).status, 401);
    EXPECT_EQ(client->Post("/identity/code", {{"token", a.accessToken}}).status, 401);
    EXPECT_EQ(Me(tokenB).status, 200);
    // Logging out with a token that is already revoked, was never issued or is empty still answers
    // 200, and so does a form without the field below. A client can repeat a logout without
    // handling an error, and the answer does not tell whether a token was valid.
    for (const std::string& unknown : {a.accessToken, std::string("nothing"), std::string()}) {
        EXPECT_EQ(client->Post("/identity/logout", {{"token", unknown}}).status, 200);
    }
    EXPECT_EQ(client->Post("/identity/logout", {}).status, 200);
}

TEST_P(IdentityServerTest, AvatarsAreDistinct128PixelPngs) {
    const auto a = client->Register("Avatar One");
    const auto b = client->Register("Avatar Two");
    std::vector<std::shared_ptr<Image>> pictures;
    std::string firstBytes;
    for (const auto* account : {&a, &b}) {
        httplib::Client raw("127.0.0.1", server.port);
        const auto res = raw.Get("/identity/avatar/" + account->userId + ".png");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
        std::string error;
        auto image = Image::Decode(res->body, error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width(), 128);
        EXPECT_EQ(image->height(), 128);
        // Stays set after the first pass, so it holds the bytes of the first account's picture for
        // the comparison with a second download further down.
        if (firstBytes.empty()) firstBytes = res->body;
        pictures.push_back(image);
    }
    EXPECT_NE(pictures[0]->pixels(), pictures[1]->pixels());
    // The same picture every time, and its pattern is mirrored.
    httplib::Client raw("127.0.0.1", server.port);
    const auto again = raw.Get("/identity/avatar/" + a.userId + ".png");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, firstBytes);
    const Image& p = *pictures[0];
    // Column x is compared with column 127 - x, so 0 pairs with 127 and 63 with 64. Steps of 3
    // sample 43 rows and 22 columns, and ASSERT_EQ stops at the first mismatch instead of
    // reporting hundreds.
    for (int y = 0; y < 128; y += 3) {
        for (int x = 0; x < 64; x += 3) ASSERT_EQ(p.GetPixel(x, y), p.GetPixel(127 - x, y)) << x << "," << y;
    }
    // At least two colours inside the frame.
    std::set<std::tuple<int, int, int>> colours;
    // A margin of 20 pixels on each side is left out, so the frame cannot supply the second
    // colour. The set keeps each red, green and blue triple once, and a picture filled with a
    // single colour would give a size of 1.
    for (int y = 20; y < 108; ++y) {
        for (int x = 20; x < 108; ++x) colours.insert({p.GetPixel(x, y).r, p.GetPixel(x, y).g, p.GetPixel(x, y).b});
    }
    EXPECT_GE(colours.size(), 2u);

    std::string upper = a.userId;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only the exact lower-case id of an existing account followed by one .png names a picture.
    // The list tries a well-formed id without an account, upper case, a missing and a doubled
    // extension, an encoded slash, an empty file name and a neighbouring path. Each must give 404
    // with a JSON error object.
    const std::vector<std::string> paths = {"/identity/avatar/" + std::string(32, '0') + ".png",
                                            "/identity/avatar/" + upper + ".png",
                                            "/identity/avatar/" + a.userId,
                                            "/identity/avatar/" + a.userId + ".png.png",
                                            "/identity/avatar/..%2f" + a.userId + ".png",
                                            "/identity/avatar/",
                                            "/identity/avatars"};
    for (const std::string& path : paths) {
        const auto r = client->Get(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_TRUE(r.body.is_object() && r.body.contains("error")) << path << ": " << r.raw;
    }
}

TEST_P(IdentityServerTest, AnUploadWithAnIdNeedsThatAccountsLiveToken) {
    const auto owner = client->Register("Owner");
    const auto other = client->Register("Other");
    // This second login exists to be logged out again. It gives a token that was once valid for
    // the right account, which a check that ignores revocation would still accept.
    const auto revoked = LogIn("Owner", owner.code);
    const std::string revokedToken = IdentityClient::Text(revoked.body, "accessToken");
    ASSERT_EQ(client->Post("/identity/logout", {{"token", revokedToken}}).status, 200);
    struct Case {
        const char* what;
        std::string id, token;
        int status;
    };
    // Ids are lower-case hex, so putting an X in the first place gives an id that cannot belong to
    // an account, even though the token is a live one. The two accepted uploads come last. The one
    // without an id is answered with 200 but must not appear on the board.
    const std::vector<Case> cases = {
        {"wrong token", owner.userId, std::string(64, 'a'), 403},
        {"another account's token", owner.userId, other.accessToken, 403},
        {"a revoked token", owner.userId, revokedToken, 403},
        {"no token", owner.userId, "", 403},
        {"the id in another case", std::string(owner.userId).replace(0, 1, "X"), owner.accessToken, 403},
        {"an id without an account", "1001", owner.accessToken, 403},
        {"a huge token", owner.userId, std::string(250, 'b'), 403},
        {"no id, any token", "", "whatever", 200},
        {"the right token", owner.userId, owner.accessToken, 200},
    };
    for (const auto& c : cases) {
        const auto r = client->Upload(c.id, c.token, 400);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
        if (c.status == 403) {
            // Uploads report errors in another shape than the identity calls, with errno and msg.
            // The raw text is the same for each refused case, so it does not say whether the id or
            // the token was wrong.
            EXPECT_EQ(r.raw, R"({"errno":7,"msg":"bad access token"})") << c.what;
        }
    }
    const auto persons = client->TopTen();
    ASSERT_EQ(persons.size(), 1u) << "only the accepted upload with an id is kept";
    EXPECT_EQ(persons[0].facebookId, owner.userId);
    EXPECT_EQ(persons[0].name, "Owner");
    EXPECT_EQ(persons[0].head, owner.picture);
    // The token is sent up with the score, but the public list must not hand it out to other
    // players.
    EXPECT_EQ(persons[0].accessToken, "");
    EXPECT_EQ(persons[0].grade, 400);
}

// Creates each kind of secret, uses them in normal calls, stops the server and then searches the
// stored data and the log for them. The calls come first so that there is something to leak.
TEST_P(IdentityServerTest, TheDatabaseAndTheLogHoldNoSecretInTheClear) {
    const auto a = client->Register("Secretive");
    const auto second = LogIn("Secretive", a.code);
    const auto fresh = client->Post("/identity/code", {{"token", a.accessToken}});
    ASSERT_EQ(fresh.status, 200);
    ASSERT_EQ(client->Upload(a.userId, a.accessToken, 12).status, 200);
    ASSERT_EQ(client->Post("/identity/logout", {{"token", "not-a-token"}}).status, 200);
    // Indexes 0 and 1 are tokens, 2 and 3 are codes. The loop below depends on this order.
    std::vector<std::string> secrets = {a.accessToken, IdentityClient::Text(second.body, "accessToken"), a.code,
                                        IdentityClient::Text(fresh.body, "code")};
    // Adds both codes again without the hyphen at index 4, because a code stored in that form
    // would escape a search for the form shown to the player. The bound is fixed at 4 since the
    // vector grows inside the loop.
    for (std::size_t i = 2; i < 4; ++i) secrets.push_back(std::string(secrets[i]).erase(4, 1));
    server.Terminate();  // flushes the log and lets the database settle
    ASSERT_EQ(server.WaitExit(), 0);
    std::ifstream logFile(dir.File("server.log"));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    const std::string bytes = DatabaseBytes();
    // Proves that the search below has real data to look through. With an empty or unread database
    // no secret would be found and the test would pass without checking anything.
    ASSERT_NE(bytes.find("Secretive"), std::string::npos) << "the files were read";
    for (const auto& secret : secrets) {
        // An empty string is found at position 0 of any text, so a code or token missing from a
        // reply would otherwise be reported as a leak.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << "the database holds a secret";
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
    }
}

TEST_P(IdentityServerTest, PublicUrlPrefixesPicturesAndIsChecked) {
    ServerProcess behindProxy;
    // Needs a database of its own, because the fixture's server is already running on the first
    // one. The address is given with a trailing slash, and the picture link below must still have
    // a single slash before "identity".
    ASSERT_TRUE(behindProxy.Start(Another(), {"--public-url", "https://games.example.org/pelmora/"}));
    const IdentityClient proxied(behindProxy.port);
    const auto a = proxied.Register("Proxied");
    EXPECT_EQ(a.picture, "https://games.example.org/pelmora/identity/avatar/" + a.userId + ".png");
    ASSERT_EQ(proxied.Upload(a.userId, a.accessToken, 5).status, 200);
    ASSERT_EQ(proxied.TopTen().size(), 1u);
    EXPECT_EQ(proxied.TopTen()[0].head, a.picture);

    // In order: a wrong scheme, no scheme, no host, a space in the host, an empty host before a
    // path, a query and a character outside ASCII. Each must keep the server from starting and
    // make it exit with status 2.
    for (const char* bad : {"ftp://example.org", "example.org", "http://", "http://exa mple.org", "https:///x",
                            "http://example.org/?q=1", "http://example.org/\xc3\xa9"}) {
        ServerProcess refused;
        EXPECT_FALSE(refused.Start(database, {"--public-url", bad}, dir.File("refused.log"))) << bad;
        EXPECT_EQ(refused.WaitExit(), 2) << bad;
    }
}

// Starts a server twice on the same database with the same option. The second start must find the
// demo players in place and neither add to them nor change their scores.
TEST_P(IdentityServerTest, DemoPlayersAreSeededOnceWithNamesPicturesAndScores) {
    const TestDatabase& seeded = Another();
    std::vector<PersonInfo> firstTop;
    for (int run = 0; run < 2; ++run) {
        ServerProcess demo;
        ASSERT_TRUE(demo.Start(seeded, {"--demo-players", "40"}, dir.File("demo.log"))) << run;
        const IdentityClient c(demo.port);
        const auto top = c.TopTen();
        ASSERT_EQ(top.size(), 10u);
        for (const auto& p : top) {
            // On the second run the board also holds the player registered at the end of the
            // first. Their score of 100000 lies outside the range checked for demo players.
            if (p.name == "Real Player") continue;
            EXPECT_GE(p.name.size(), 2u);
            // The link is compared with the port of the process now running, so a picture address
            // kept from the first run would fail if the second got another port.
            EXPECT_EQ(p.head, "http://127.0.0.1:" + std::to_string(demo.port) + "/identity/avatar/" + p.facebookId + ".png");
            EXPECT_GE(p.grade, 30);
            EXPECT_LE(p.grade, 5000);
            EXPECT_GE(std::stoi(p.level), 1);
            EXPECT_LE(std::stoi(p.level), 45);
            EXPECT_FALSE(p.country.empty());
            EXPECT_EQ(p.country.find_first_of("0123456789"), std::string::npos) << "a display name, not a code";
            // No code anyone knows logs into a demo account.
            EXPECT_EQ(c.Post("/identity/login", {{"name", p.name}, {"code", ""}}).status, 401);
        }
        httplib::Client raw("127.0.0.1", demo.port);
        const auto picture = raw.Get("/identity/avatar/" + top[0].facebookId + ".png");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->status, 200);
        if (run == 0) {
            firstTop = top;
        } else {
            for (std::size_t i = 0; i < top.size(); ++i) {
                EXPECT_EQ(top[i].facebookId, firstTop[i].facebookId) << i;
                EXPECT_EQ(top[i].grade, firstTop[i].grade) << i;
            }
        }
        // A player beats them all; a second seeding keeps that player on top.
        if (run == 0) {
            const auto player = c.Register("Real Player");
            // Demo scores end at 5000, so 100000 puts this player first whatever the seeding
            // produced.
            ASSERT_EQ(c.Upload(player.userId, player.accessToken, 100000).status, 200);
        }
        EXPECT_EQ(c.TopTen()[0].name, "Real Player");
        // Read again after the upload, because the second run has to match the board as the first
        // run left it: the real player and nine demo players.
        if (run == 0) firstTop = c.TopTen();
    }
    // 40 demo players and the one registered by hand make 41, after two starts with the option.
    EXPECT_EQ(CountRows(seeded, "SELECT COUNT(*) FROM accounts"), 41);
    EXPECT_EQ(CountRows(seeded, "SELECT COUNT(*) FROM players"), 41);
    // Compares the length in characters with the length in bytes, which differ as soon as a name
    // holds a character outside ASCII: "José" has 4 characters and 5 bytes in UTF-8. The two
    // engines need different SQL to count bytes.
    EXPECT_GE(CountRows(seeded, GetParam() == db::Engine::Sqlite
                                ? "SELECT COUNT(*) FROM accounts WHERE length(name) <> length(CAST(name AS BLOB))"
                                : "SELECT COUNT(*) FROM accounts WHERE length(name) <> octet_length(name)"),
              5)
        << "some names carry accented letters";
    EXPECT_GE(CountRows(seeded, "SELECT COUNT(DISTINCT country) FROM players"), 5);
    // The condition leaves out the real player's 100000, which alone would make the spread large
    // enough.
    EXPECT_GE(CountRows(seeded, "SELECT MAX(grade) - MIN(grade) FROM players WHERE grade < 100000"), 1000);

    ServerProcess more;
    ASSERT_TRUE(more.Start(seeded, {"--demo-players", "45"}));
    // The option gives a total and not a number to add: going from 40 to 45 creates five accounts,
    // and with the real player that makes 46. Adding 45 would have given 86.
    EXPECT_EQ(CountRows(seeded, "SELECT COUNT(*) FROM accounts"), 46);
    for (const char* bad : {"-1", "1001", "many"}) {
        ServerProcess refused;
        EXPECT_FALSE(refused.Start(seeded, {"--demo-players", bad}, dir.File("refused.log"))) << bad;
        EXPECT_EQ(refused.WaitExit(), 2) << bad;
    }
}

TEST_P(IdentityServerTest, ADatabaseFromBeforeAccountsStillOpensAndKeepsItsRows) {
    const TestDatabase& before = Another();
    {
        auto made = before.Open(1);
        ASSERT_TRUE(made);
        // Builds by hand a database that has scores but no tables for accounts or tokens. The
        // server has to create those on start and leave this row as it is.
        const db::Result r = made->Acquire()->Script(
            "CREATE TABLE players (facebook_id TEXT PRIMARY KEY, name TEXT NOT NULL, head TEXT NOT NULL "
            "DEFAULT '', grade INTEGER NOT NULL, level TEXT NOT NULL, country TEXT NOT NULL, achieved INTEGER "
            "NOT NULL);"
            "INSERT INTO players VALUES ('10203', 'Old Timer', 'http://pictures.example/old.png', 700, '9', "
            "'France', 1);");
        ASSERT_TRUE(r.ok()) << r.error();
    }

    ServerProcess old;
    ASSERT_TRUE(old.Start(before));
    const IdentityClient c(old.port);
    const auto a = c.Register("Newcomer");
    ASSERT_EQ(c.Upload(a.userId, a.accessToken, 800).status, 200);
    // The old row cannot be uploaded to without an account, but it stays on the board.
    EXPECT_EQ(c.Upload("10203", "", 900).status, 403);
    const auto top = c.TopTen();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Newcomer");
    EXPECT_EQ(top[1].name, "Old Timer");
    EXPECT_EQ(top[1].head, "http://pictures.example/old.png");
    EXPECT_EQ(top[1].grade, 700);
}

// The lambda turns the engine into the last part of the test name, so a report shows which back
// end failed. googletest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, IdentityServerTest, ::testing::Values(db::Engine::Sqlite, db::Engine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
