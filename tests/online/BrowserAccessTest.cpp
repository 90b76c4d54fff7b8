// The server's answers to a browser build of the game: every path answers an allowed
// origin with its CORS headers and preflights its form posts; any other origin, and a
// server that allows none, gets no such header; a bad origin stops the server at start.
#include <gtest/gtest.h>

#include <httplib.h>

#include <string>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

constexpr const char* GAME = "http://127.0.0.1:8080";

// One server per test, started with two allowed origins so that the second value of a repeated
// option is covered too. `dir` is declared before `server`, so the server object is destroyed
// first, while the folder with its database and log still exists.
class BrowserAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start({"--db", dir.File("s.db"), "--allow-origin", GAME, "--allow-origin",
                                  "https://play.pelmora.example"},
                                 dir.File("server.log")));
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", server.port);
        // Without keep-alive each request gets its own connection, so no case depends on the state
        // the previous one left.
        c.set_keep_alive(false);
        return c;
    }

    TempDir dir;
    ServerProcess server;
};

TEST_F(BrowserAccessTest, EveryPathAnswersTheGamesOriginAndNoOther) {
    struct Case {
        const char* name;
        const char* method;
        const char* path;
    };
    const Case cases[] = {
        {"statistics", "GET", "/pelmora?type=app_env&action=app_open"},
        {"leaderboard", "POST", "/intf/index?token=0"},
        {"identity", "POST", "/identity/me"},
        {"ad fill", "GET", "/ads/fill?format=interstitial&unit=u&app=a"},
        {"remote values", "GET", "/config"},
        {"no such path", "GET", "/nothing"},
    };
    httplib::Client c = Client();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each of the six paths is asked once per origin, 24 requests in all.
        for (const char* origin : {GAME, "https://play.pelmora.example", "http://evil.example", ""}) {
            SCOPED_TRACE(origin);
            httplib::Headers headers;
            // Text with no first character adds no header, so that pass is a plain request without
            // Origin, not one with a blank value.
            if (*origin) headers.emplace("Origin", origin);
            auto res = std::string(k.method) == "GET" ? c.Get(k.path, headers)
                                                       : c.Post(k.path, headers, "token=x", "application/x-www-form-urlencoded");
            ASSERT_TRUE(res);
            const bool allowed = std::string(origin) == GAME || std::string(origin) == "https://play.pelmora.example";
            // A missing header reads as empty text here, so one comparison covers both granted and
            // refused origins.
            EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), allowed ? origin : "");
            // Vary is expected even where access is refused: the answer depends on Origin, and a
            // shared cache must not hand one origin's answer to another.
            EXPECT_EQ(res->get_header_value("Vary"), "Origin");
        }
    }
}

TEST_F(BrowserAccessTest, AFormPostIsPreflightedForTheGameOnly) {
    httplib::Client c = Client();
    auto res = c.Options("/intf/index?token=0", {{"Origin", GAME}, {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), GAME);
    EXPECT_NE(res->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "Content-Type");

    auto other = c.Options("/intf/index", {{"Origin", "http://evil.example"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->get_header_value("Access-Control-Allow-Origin"), "");
}

TEST(BrowserAccess, WithoutAllowedOriginsNothingIsShared) {
    TempDir dir;
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--db", dir.File("s.db")}));
    httplib::Client c("127.0.0.1", server.port);
    auto res = c.Get("/config", {{"Origin", GAME}});
    ASSERT_TRUE(res);
    // Presence is tested instead of the value, since a blank header would also read as empty text.
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
}

TEST(BrowserAccess, ABadOriginStopsTheServerAtStart) {
    TempDir dir;
    // In turn: a wildcard, no scheme, no host, a path, a foreign scheme, a query and a space.
    // Checking for exit code 2 keeps a start that failed in some other way from passing as a
    // refusal.
    for (const char* bad : {"*", "127.0.0.1:8080", "http://", "http://h/path", "ftp://h", "http://h?x", "http://a b"}) {
        SCOPED_TRACE(bad);
        ServerProcess refused;
        EXPECT_FALSE(refused.Start({"--db", dir.File("r.db"), "--allow-origin", bad}, dir.File("r.log")));
        EXPECT_EQ(refused.WaitExit(), 2);
    }
}

}  // namespace
